#include <gtest/gtest.h>

#include "core/Global.h"
#include "notes/NotesTestSupport.h"
#include "platform/prefs/SqlitePreferenceStore.h"

namespace vn::test {
namespace {

struct IntKey {
  const char* key;
  int (*get)();
  void (*set)(int);
};

const IntKey kIntKeys[] = {
    {"LANGUAGE", &Global::LANGUAGE, &Global::LANGUAGE},
    {"LANGUAGE_TRUE", &Global::LANGUAGE_TRUE, &Global::LANGUAGE_TRUE},
    {"FIRST_RUN", &Global::FIRST_RUN, &Global::FIRST_RUN},
    {"snd", &Global::snd, &Global::snd},
    {"total_request", &Global::total_request, &Global::total_request},
};

class GlobalTest : public ::testing::Test {
 protected:
  void TearDown() override { Global::Install(nullptr); }
};

TEST_F(GlobalTest, WithoutStoreGetsGiveDefaultsAndSetsAreDropped) {
  Global::Install(nullptr);
  for (const auto& k : kIntKeys) {
    k.set(5);
    EXPECT_EQ(k.get(), 0) << k.key;
  }
  Global::AdsLastShowTime("2026-12-22 21:30:00");
  EXPECT_EQ(Global::AdsLastShowTime(), "");
}

TEST_F(GlobalTest, FreshStoreReadsEveryKeyAsItsDefault) {
  TempDir dir;
  Global::Install(std::make_shared<platform::SqlitePreferenceStore>(dir / "p.sqlite3"));
  for (const auto& k : kIntKeys) EXPECT_EQ(k.get(), 0) << k.key;
  EXPECT_EQ(Global::AdsLastShowTime(), "");
}

TEST_F(GlobalTest, EachPropertyReadsAndWritesItsOwnKeyWithoutCaching) {
  TempDir dir;
  auto store = std::make_shared<platform::SqlitePreferenceStore>(dir / "p.sqlite3");
  Global::Install(store);
  int value = 10;
  for (const auto& k : kIntKeys) {
    k.set(value);
    EXPECT_EQ(store->GetInt(k.key, 0), value) << k.key;
    EXPECT_EQ(k.get(), value) << k.key;
    store->SetInt(k.key, -value);
    EXPECT_EQ(k.get(), -value) << k.key << " read afresh";
    ++value;
  }
  // No property wrote another one's key.
  value = 10;
  for (const auto& k : kIntKeys) EXPECT_EQ(store->GetInt(k.key, 0), -value++) << k.key;

  Global::AdsLastShowTime("2026-12-22 21:30:00");
  EXPECT_EQ(store->GetString("AdsLastShowTime", ""), "2026-12-22 21:30:00");
  store->SetString("AdsLastShowTime", "later");
  EXPECT_EQ(Global::AdsLastShowTime(), "later");
}

}  // namespace
}  // namespace vn::test
