/*
 * Checks that BackgroundFileWriter keeps one write running and at most one waiting, and that the
 * file ends at the newest state. Most of this depends on timing, so HeldWrite stops a write in the
 * middle: the test waits for its start, queues more, then releases it. Results are collected with
 * TakeFinished after Wait, or read from the file once the writer is gone.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "NotesTestSupport.h"
#include "platform/files/BackgroundFileWriter.h"

namespace vn::test {
namespace {

using platform::BackgroundFileWriter;

// A write that produces its bytes only once the test lets it, so the test knows one is running.
struct HeldWrite {
  // Good for one write: a promise gives out its future once and can be set once. The object must
  // outlive that write, since the lambda points back to it.
  std::promise<void> started, release;
  BackgroundFileWriter::Produce Make(std::string bytes) {
    return [this, bytes = std::move(bytes), go = release.get_future().share()] {
      started.set_value();
      go.wait();
      return bytes;
    };
  }
};

TEST(BackgroundFileWriter, ANewerStateReplacesTheWaitingOneAndTheFileEndsAtTheLast) {
  TempDir dir;
  BackgroundFileWriter writer(dir / "f");
  HeldWrite held;
  std::atomic<int> produced{0};
  auto counted = [&produced](std::string bytes) {
    return [&produced, bytes = std::move(bytes)] {
      ++produced;
      return bytes;
    };
  };
  writer.Write(held.Make("first"));
  // Without this wait "first" could still be queued and be replaced by a later state.
  held.started.get_future().wait();
  for (int i = 2; i <= 5; ++i) writer.Write(counted("state " + std::to_string(i)));
  // The first write is still held, and states 2 to 4 were replaced without leaving a result.
  EXPECT_TRUE(writer.TakeFinished().empty());
  held.release.set_value();
  writer.Wait();

  EXPECT_EQ(produced, 1) << "only the newest waiting state is written";
  EXPECT_EQ(Bytes(dir / "f"), "state 5");
  auto finished = writer.TakeFinished();
  // One entry for "first" and one for "state 5", in the order they were written.
  ASSERT_EQ(finished.size(), 2u);
  EXPECT_TRUE(finished[0].result.ok && finished[1].result.ok);
  EXPECT_EQ(finished[0].bytes->Joined(), "first");
  EXPECT_EQ(finished[1].bytes->Joined(), "state 5");
  EXPECT_TRUE(writer.TakeFinished().empty());
  // No temporary file may remain beside the target.
  EXPECT_EQ(dir.Names(), std::set<std::string>{"f"});
}

TEST(BackgroundFileWriter, GoingAwayFinishesTheRunningAndTheWaitingWrite) {
  TempDir dir;
  // Lives outside the block so that it is still there while the writer's destructor finishes the
  // held write.
  HeldWrite held;
  {
    BackgroundFileWriter writer(dir / "f");
    writer.Write(held.Make("running"));
    held.started.get_future().wait();
    writer.Write([] { return std::string("last"); });
    // The release has to come from another thread, because this one is about to block in the
    // writer's destructor.
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      held.release.set_value();
    });
    release.detach();
  }
  EXPECT_EQ(Bytes(dir / "f"), "last");
}

TEST(BackgroundFileWriter, FailuresAreReportedAndKeepThePreviousFile) {
  TempDir dir;
  Put(dir / "f", "kept");
  BackgroundFileWriter writer(dir / "f");
  writer.Write([]() -> std::string { throw std::runtime_error("out of memory"); });
  writer.Wait();
  Put(dir / "plain", "x");
  // The parent is a regular file, so the folder for the target cannot be made.
  BackgroundFileWriter nowhere(dir / "plain" / "f");
  nowhere.Write([] { return std::string("new"); });
  nowhere.Wait();

  auto failed = writer.TakeFinished();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_FALSE(failed[0].result.ok);
  EXPECT_EQ(failed[0].result.error, "out of memory");
  // Producing the bytes threw, so there are none to hand back.
  EXPECT_EQ(failed[0].bytes, nullptr);
  EXPECT_EQ(Bytes(dir / "f"), "kept");
  failed = nowhere.TakeFinished();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].result.error.rfind("creating", 0), 0u) << failed[0].result.error;
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"f", "plain"}));
}

}  // namespace
}  // namespace vn::test
