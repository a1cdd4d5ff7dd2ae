#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QTest>

#include "app/App.h"
#include "platform/audio/FileMicrophone.h"
#include "player/SceneView.h"

namespace vn::test {

// A microphone that hears nothing, for window tests that never record.
inline std::shared_ptr<platform::FileMicrophone> QuietMicrophone() {
  return std::make_shared<platform::FileMicrophone>("quiet", std::vector<float>{}, 16000);
}

// The started app's scene in the real window, phone-sized and shown on the offscreen platform.
inline std::unique_ptr<player::SceneView> ShowAppWindow(App& app) {
  auto view = std::make_unique<player::SceneView>(app.engine(), app.options().assetsDir);
  view->resize(540, 960);
  view->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  return view;
}

}  // namespace vn::test
