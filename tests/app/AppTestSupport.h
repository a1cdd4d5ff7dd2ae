#pragma once

#include <sstream>
#include <string>

#include "app/App.h"
#include "notes/NotesTestSupport.h"
#include "platform/audio/FileMicrophone.h"

namespace vn::test {

// A whole app on a scratch data folder, driven by script lines as a person would use it.
struct AppRun {
  explicit AppRun(const std::filesystem::path& dataDir, std::vector<std::string> prefs = {},
                  const std::string& scene = "31-05-18")
      : app(AppOptions{dataDir, {}, std::move(prefs)}) {
    // A device with a microphone, as most are; the no-microphone start is tested on its own.
    app.UseMicrophone(
        std::make_shared<platform::FileMicrophone>("quiet", std::vector<float>{}, 16000));
    app.Start(scene);
    runner = app.MakeRunner(out);
  }
  // Runs script lines and returns what they printed; fails the test on a bad line.
  std::string Run(const std::string& script) {
    out.str("");
    std::istringstream in(script);
    std::ostringstream err;
    EXPECT_EQ(runner->Run(in, err), 0) << err.str();
    return out.str();
  }
  App app;
  std::ostringstream out;
  std::unique_ptr<ScriptRunner> runner;
};

}  // namespace vn::test
