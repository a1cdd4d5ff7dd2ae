/*
 * Checks how analytics lines are grouped into uploads, kept when an upload fails and carried over
 * to a later run. A loopback HTTP peer answers with scripted status codes and records the
 * requests, while Upload supplies the options and steps engine time by hand. The tests compare the
 * bodies received with the outbox file, which must hold exactly the lines not yet delivered.
 */
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/LoopbackPeer.h"
#include "notes/NotesTestSupport.h"
#include "platform/analytics/AnalyticsUploader.h"
#include "platform/net/HttpClient.h"

namespace vn::platform {
namespace {

using testing_support::LoopbackPeer;

// A batch goes out at three lines or once the oldest line has waited five seconds, and a refused
// one rests for 30 s. An uploader is built from `options`, so changes to them come before that.
struct Upload {
  Upload(const std::filesystem::path& outbox, const std::string& endpoint) {
    options.endpoint = endpoint;
    options.outbox = outbox;
    options.batchLines = 3;
    options.batchSeconds = 5.0f;
    options.retrySeconds = 30.0f;
  }
  // Steps engine time to `until`, and lets each transfer that starts finish on the way.
  void RunUntil(AnalyticsUploader& up, float until) {
    // `now` is kept between calls and ends one step past `until`: after RunUntil(up, 4.0f) it is
    // 4.5, where the next call goes on.
    for (; now <= until; now += 0.5f) {
      up.Poll(http, now);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      // Transfers need real time, so engine time stands still while one is under way. The 20 s
      // deadline keeps a stuck transfer from hanging the test.
      while (up.sending() && std::chrono::steady_clock::now() < deadline) {
        http.Poll();
        up.Poll(http, now);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  }
  UploadOptions options;
  HttpClient http;
  float now = 0.0f;
};

std::vector<std::string> Bodies(const LoopbackPeer& peer) {
  std::vector<std::string> bodies;
  for (const auto& r : peer.requests()) bodies.push_back(r.body);
  return bodies;
}

TEST(AnalyticsUploaderTest, LinesGoInBatchesWhenEnoughWaitOrTheOldestHasWaited) {
  test::TempDir dir;
  LoopbackPeer peer;
  peer.Script("/lines", {204, ""});
  Upload u(dir / "outbox", peer.base() + "/lines");
  AnalyticsUploader up(u.options);
  up.Add(R"({"event":"{a:1}"})");
  u.RunUntil(up, 4.0f);
  // At 4 s the line has neither two others beside it nor five seconds behind it; by 6 s it goes
  // out alone.
  EXPECT_TRUE(peer.requests().empty()) << "one line waits for company";
  u.RunUntil(up, 6.0f);
  for (const char* line : {"{\"n\":2}", "{\"n\":3}", "{\"n\":4}", "{\"n\":5}"}) up.Add(line);
  // Four lines meet a single step at 6.5: three make a full batch and {"n":5} stays in the outbox.
  u.RunUntil(up, 6.5f);
  EXPECT_EQ(Bodies(peer), (std::vector<std::string>{"{\"event\":\"{a:1}\"}\n",
                                                    "{\"n\":2}\n{\"n\":3}\n{\"n\":4}\n"}));
  const auto requests = peer.requests();
  EXPECT_EQ(requests.front().method, "POST");
  EXPECT_EQ(requests.front().Header("Content-Type"), "application/x-ndjson");
  EXPECT_EQ(up.waiting(), 1u);
  EXPECT_EQ(test::Bytes(dir / "outbox"), "{\"n\":5}\n");
}

// Nothing is lost to a refusing endpoint (down, or asking to slow down): the batch is kept,
// tried again later, and what was added meanwhile follows; an outbox left by an earlier run goes
// out first.
TEST(AnalyticsUploaderTest, RefusedBatchesAreKeptAndSentLaterAcrossRuns) {
  for (const int refusal : {500, 503, 429, 408}) {
    SCOPED_TRACE(refusal);
    test::TempDir dir;
    LoopbackPeer peer;
    peer.Script("/lines", {refusal, "not now"});
    {
      Upload u(dir / "outbox", peer.base() + "/lines");
      AnalyticsUploader up(u.options);
      for (const char* line : {"a", "b", "c"}) up.Add(line);
      u.RunUntil(up, 1.0f);
      up.Add("d");
      u.RunUntil(up, 20.0f);
      // The refusal came within the first second, so the 30 s pause lasts beyond the 20 s stepped
      // here.
      EXPECT_EQ(peer.requests().size(), 1u) << "no second try within the wait";
      EXPECT_EQ(up.waiting(), 4u);
    }
    EXPECT_EQ(test::Bytes(dir / "outbox"), "a\nb\nc\nd\n");
    peer.Clear();
    peer.Script("/lines", {200, "{}"});
    Upload u(dir / "outbox", peer.base() + "/lines");
    AnalyticsUploader up(u.options);
    up.Add("e");
    u.RunUntil(up, 6.0f);
    // The outbox gives a, b, c and d, and e joins them. Three go at once, while d and e are too
    // few and wait out the five seconds, which 6 s covers.
    EXPECT_EQ(Bodies(peer), (std::vector<std::string>{"a\nb\nc\n", "d\ne\n"}));
    EXPECT_EQ(up.waiting(), 0u);
    EXPECT_EQ(test::Bytes(dir / "outbox"), "");
  }
}

TEST(AnalyticsUploaderTest, UnreachableEndpointKeepsLinesWithinTheLimit) {
  test::TempDir dir;
  Upload u(dir / "outbox", testing_support::RefusedBase() + "/lines");
  // A line counts with its newline, two bytes here, so six lines need 12 bytes and the two oldest,
  // a and b, are dropped.
  u.options.maxBytes = 8;  // four lines of one letter
  AnalyticsUploader up(u.options);
  for (const char* line : {"a", "b", "c", "d", "e", "f"}) up.Add(line);
  u.RunUntil(up, 2.0f);
  EXPECT_EQ(up.waiting(), 4u);
  EXPECT_EQ(test::Bytes(dir / "outbox"), "c\nd\ne\nf\n");
}

}  // namespace
}  // namespace vn::platform
