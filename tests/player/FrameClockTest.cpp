#include <utility>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTest>
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"
#include "player/SceneView.h"

namespace vn::test {
namespace {

// A timer of the app, set in a frame to ring `armIn` seconds later.
class Alarm : public platform::Behaviour {
 public:
  void Update() override {
    ++frames;
    if (armIn > 0.0f) at = engine().time().time + std::exchange(armIn, 0.0f);
    if (at >= 0.0f && engine().time().time >= at) {
      at = -1.0f;
      ++rung;
    }
  }
  float NextDue() const override {
    if (armIn > 0.0f) return platform::kDueNow;
    return at >= 0.0f ? at : platform::kNeverDue;
  }

  float armIn = 0.0f;
  float at = -1.0f;
  int frames = 0;
  int rung = 0;
};

platform::BehaviourRegistry& AlarmRegistry() {
  static platform::BehaviourRegistry registry = [] {
    platform::BehaviourRegistry r;
    r.Add<Alarm>("Alarm");
    return r;
  }();
  return registry;
}

struct ClockFixture {
  ClockFixture() : engine(platform::EngineOptions{{}, &AlarmRegistry()}) {
    engine.scenes().LoadScene(platform::BuildScene(engine, nlohmann::json::parse(R"({
      "name": "clock", "reference": [1080, 1920],
      "objects": [{"name": "Canvas", "image": {"color": [1, 1, 1, 1]},
                   "children": [{"name": "Alarm", "behaviours": [{"type": "Alarm"}]}]}]
    })")));
    engine.RunFrame(1.0f / 60.0f);
    view = std::make_unique<player::SceneView>(engine,
                                               std::filesystem::path(VN_SOURCE_DIR) / "assets");
    view->resize(270, 480);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  Alarm& alarm() { return *engine.FindPath("Canvas/Alarm")->GetComponent<Alarm>(); }

  platform::Engine engine;
  std::unique_ptr<player::SceneView> view;
};

TEST(FrameClock, SleepsWhileNothingIsDueAndWakesForATimerAndForInput) {
  ClockFixture f;
  f.view->StartClock();
  // The frames after the start settle, then the clock sleeps: no frame runs for half a second.
  QTest::qWait(150);
  ASSERT_TRUE(f.view->asleep());
  const int framesAsleep = f.alarm().frames;
  QTest::qWait(500);
  EXPECT_EQ(f.alarm().frames, framesAsleep) << "a sleeping window ran frames";

  // A timer set 0.3 s ahead rings in the first frame at or after its time: the frame after the
  // sleep is as long as the sleep was.
  f.alarm().armIn = 0.3f;
  f.view->Wake();
  QElapsedTimer waited;
  waited.start();
  while (f.alarm().rung == 0 && waited.elapsed() < 2000) QTest::qWait(5);
  EXPECT_EQ(f.alarm().rung, 1);
  EXPECT_GE(waited.elapsed(), 280);
  EXPECT_LT(waited.elapsed(), 450) << "the timer rang late";
  QTest::qWait(150);
  EXPECT_TRUE(f.view->asleep());

  // A key press wakes it; frames run again, then it sleeps once more.
  const int before = f.alarm().frames;
  QTest::keyClick(f.view.get(), Qt::Key_A);
  QTest::qWait(30);
  EXPECT_GT(f.alarm().frames, before) << "input did not wake the clock";
  QTest::qWait(150);
  EXPECT_TRUE(f.view->asleep());
  f.view->StopClock();
}

}  // namespace
}  // namespace vn::test
