/*
 * Checks how XdgBaseDir picks a folder from an environment variable or else HOME, by running a
 * table of cases in which scoped EnvVar objects set both variables and put the old values back
 * after each case.
 */
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/UserDirs.h"

namespace vn {
namespace {

// Sets or clears an environment variable for the length of a test.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before the change, because setenv or unsetenv may invalidate the
    // pointer getenv returned. A variable that was set but empty is restored as empty, not unset.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(XdgBaseDir, TakesTheVariableThenHomeThenNothing) {
  struct Case {
    std::optional<std::string> variable, home;
    std::string out;
  } cases[] = {
      {"/x/config", "/home/u", "/x/config"},
      {"", "/home/u", "/home/u/.config"},
      {std::nullopt, "/home/u", "/home/u/.config"},
      {std::nullopt, "", ""},
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    EnvVar variable("XDG_CONFIG_HOME", c.variable);
    EnvVar home("HOME", c.home);
    EXPECT_EQ(XdgBaseDir("XDG_CONFIG_HOME", ".config").string(), c.out)
        << c.variable.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

}  // namespace
}  // namespace vn
