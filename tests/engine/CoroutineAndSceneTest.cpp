/*
 * Steps the engine by hand with fixed frame times and checks when coroutines resume, that they
 * stop with their owner, and how scenes are swapped. The scene tests write small JSON files to a
 * temporary folder, load them by name without the extension and remove the folder at the end.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "platform/engine/SceneLoader.h"

namespace vn::test {
namespace {

// Yielding 0 resumes on the next frame. The loop has no end of its own, and the coroutine keeps a
// reference to steps, so the counter must outlive it.
platform::Coroutine CountFrames(int& steps) {
  for (;;) {
    ++steps;
    co_yield 0.0f;
  }
}

platform::Coroutine WaitThenMark(float seconds, bool& marked) {
  co_yield seconds;
  marked = true;
}

TEST(CoroutineTest, AdvancesOncePerFrameAndWaitsEngineTime) {
  EngineFixture f(
      nlohmann::json::parse(R"({"objects": [{"name": "C", "behaviours": [{"type": "Probe"}]}]})"));
  auto& e = f.engine;
  auto* owner = e.FindPath("C")->GetComponent<Probe>();
  int steps = 0;
  bool marked = false;
  e.StartCoroutine(owner, CountFrames(steps));
  e.StartCoroutine(owner, WaitThenMark(0.25f, marked));
  for (int i = 0; i < 3; ++i) e.RunFrame(0.1f);
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(marked);  // 0.2 s of the 0.25 s passed after the first step
  // The wait began in the first frame, so this fourth one brings it to 0.3 s, past 0.25.
  e.RunFrame(0.1f);
  EXPECT_TRUE(marked);
  e.Destroy(e.FindPath("C"));
  // One frame passes before the count is taken, so the test does not depend on whether the stop
  // takes effect at once.
  e.RunFrame(0.1f);
  const int before = steps;
  e.RunFrame(0.1f);
  EXPECT_EQ(steps, before);  // stopped with its owner
}

TEST(SceneManagerTest, AsyncLoadReportsProgressThenReplacesTheSceneKeepingSurvivors) {
  const auto dir = std::filesystem::temp_directory_path() / "vn_scene_test";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "first.json") << R"({"objects": [{"name": "Old"}, {"name": "Keep"}]})";
  std::ofstream(dir / "second.json") << R"({"objects": [{"name": "New"}]})";
  platform::Engine e(platform::EngineOptions{dir, &ProbeRegistry()});
  e.scenes().LoadScene("first");
  EXPECT_EQ(e.scenes().activeSceneName(), "first");
  e.DontDestroyOnLoad(e.FindPath("Keep"));
  auto op = e.scenes().LoadSceneAsync("second");
  float last = -1;
  int frames = 0;
  // The cap of 10 frames keeps a stalled load from hanging the test. The old scene must stay whole
  // until the load is done.
  while (!op->isDone && frames < 10) {
    EXPECT_GE(op->progress, last);
    last = op->progress;
    EXPECT_NE(e.FindPath("Old"), nullptr);
    e.RunFrame(1 / 60.f);
    ++frames;
  }
  ASSERT_TRUE(op->isDone);
  EXPECT_GT(frames, 1);
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_EQ(e.scenes().activeSceneName(), "second");
  EXPECT_EQ(e.FindPath("Old"), nullptr);
  EXPECT_NE(e.FindPath("New"), nullptr);
  EXPECT_NE(e.FindPath("Keep"), nullptr);
  std::filesystem::remove_all(dir);
}

TEST(SceneManagerTest, FailedAsyncLoadIsLoggedAndKeepsTheScene) {
  const auto dir = std::filesystem::temp_directory_path() / "vn_scene_test_missing";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "first.json") << R"({"objects": [{"name": "Old"}]})";
  platform::Engine e(platform::EngineOptions{dir, &ProbeRegistry()});
  e.scenes().LoadScene("first");
  auto op = e.scenes().LoadSceneAsync("absent");
  // A failed load never sets isDone, so a fixed number of frames is run instead of waiting for it.
  for (int i = 0; i < 5; ++i) e.RunFrame(1 / 60.f);
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(e.scenes().activeSceneName(), "first");
  ASSERT_FALSE(e.log().all().empty());
  EXPECT_NE(e.log().all().back().find("absent"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vn::test
