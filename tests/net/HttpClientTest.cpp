/*
 * Drives HttpClient against real sockets on the loopback address and checks what reaches the peer
 * and what comes back. Each transfer test scripts a reply for a path, calls Send, pumps the client
 * through Wait and then reads the finished transfer. The client and the test share one thread,
 * while the peer answers on its own, so replies can be delayed without blocking Poll. The last two
 * tests need no peer, as they check the static escaping functions alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/LoopbackPeer.h"
#include "platform/net/HttpClient.h"

namespace vn::platform {
namespace {

using namespace std::chrono_literals;
using testing_support::LoopbackPeer;
using testing_support::ScriptedReply;

// Polls until the transfer is done or `limit` of wall time has passed.
void Wait(HttpClient& client, const HttpTransfer& transfer, std::chrono::milliseconds limit = 20s) {
  // A steady clock keeps the limit right even if the system time is set during the test.
  const auto until = std::chrono::steady_clock::now() + limit;
  // Running out of time is not reported, so callers have to check done() themselves.
  while (!transfer.done() && std::chrono::steady_clock::now() < until) {
    client.Poll();
    std::this_thread::sleep_for(1ms);
  }
}

class HttpClientTest : public ::testing::Test {
 protected:
  // Declared before the client so that it is destroyed after it: the client never outlives the
  // server it talks to.
  LoopbackPeer peer_;
  HttpClient client_;
};

TEST_F(HttpClientTest, SendsMethodHeadersAndBodyAndKeepsTheReply) {
  struct Case {
    std::string method;
    std::string body;
    ScriptedReply reply;
  };
  // Replies of 400 and 500 are completed transfers here: error() stays empty and the body is kept.
  // The first body holds a two-byte UTF-8 character that must arrive unchanged.
  const std::vector<Case> cases = {
      {"POST", "{\"a\":\"\xC3\xA9\"}", {200, "{\"ok\":true}", {}}},
      {"POST", "", {400, "{\"error\":{\"code\":400}}", {}}},
      {"GET", "", {500, "oops", {}}},
  };
  // The index gives each case its own path and header value, so no case can pass on an earlier
  // one's reply.
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string path = "/case" + std::to_string(i);
    peer_.Script(path, c.reply);
    auto transfer = client_.Send({c.method,
                                  peer_.base() + path + "?key=",
                                  {{"X-Test", "v" + std::to_string(i)}},
                                  c.body,
                                  5s});
    Wait(client_, *transfer);
    ASSERT_TRUE(transfer->done()) << path;
    EXPECT_EQ(transfer->error(), "") << path;
    EXPECT_EQ(transfer->status(), c.reply.status) << path;
    EXPECT_EQ(transfer->body(), c.reply.body) << path;
    const auto seen = peer_.requests().back();
    EXPECT_EQ(seen.method, c.method) << path;
    EXPECT_EQ(seen.target, path + "?key=") << path;
    EXPECT_EQ(seen.body, c.body) << path;
    EXPECT_EQ(seen.Header("X-Test"), "v" + std::to_string(i)) << path;
    // An Expect header would ask the server for an interim answer before the body is sent.
    EXPECT_FALSE(seen.Has("Expect")) << path;
  }
  EXPECT_EQ(client_.running(), 0u);
}

TEST_F(HttpClientTest, ManyTransfersRunSideBySide) {
  // The slow request is sent first and held for 200 ms. A client that ran transfers one by one
  // would finish it before the fast one, and the check that it is not done would fail.
  peer_.Script("/slow", {200, "slow", 200ms});
  peer_.Script("/fast", {200, "fast", {}});
  auto slow = client_.Send({"GET", peer_.base() + "/slow", {}, {}, 5s});
  auto fast = client_.Send({"GET", peer_.base() + "/fast", {}, {}, 5s});
  Wait(client_, *fast);
  EXPECT_EQ(fast->body(), "fast");
  EXPECT_FALSE(slow->done());
  Wait(client_, *slow);
  EXPECT_EQ(slow->body(), "slow");
}

TEST_F(HttpClientTest, TransportFailuresEndDoneWithAnErrorAndNoBody) {
  testing_support::SilentPeer silent;
  // The connection is made but no answer comes, so the request's own 300 ms limit has to end it.
  auto timedOut = client_.Send({"POST", silent.base() + "/v1/x", {}, "{}", 300ms});
  auto refused = client_.Send({"POST", testing_support::RefusedBase() + "/v1/x", {}, "{}", 5s});
  const auto start = std::chrono::steady_clock::now();
  Wait(client_, *timedOut);
  EXPECT_TRUE(timedOut->done());
  // Far below the 20 s that Wait allows, so this fails if it was Wait that gave up and not the
  // transfer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_NE(timedOut->error(), "");
  EXPECT_EQ(timedOut->body(), "");
  EXPECT_EQ(timedOut->status(), 0);
  Wait(client_, *refused);
  EXPECT_TRUE(refused->done());
  EXPECT_NE(refused->error(), "");
  EXPECT_EQ(refused->body(), "");
}

TEST_F(HttpClientTest, AReplyOverTheLimitIsAFailure) {
  // The first option is the largest reply body in bytes: 16 here, against the 17 scripted below.
  HttpClient small(HttpClientOptions{16, {}});
  peer_.Script("/big", {200, std::string(17, 'x'), {}});
  auto transfer = small.Send({"GET", peer_.base() + "/big", {}, {}, 5s});
  Wait(small, *transfer);
  ASSERT_TRUE(transfer->done());
  // The scripted status is 200, yet the transfer fails, and none of the 16 bytes that would fit
  // are handed out.
  EXPECT_NE(transfer->error(), "");
  EXPECT_EQ(transfer->body(), "");
}

TEST_F(HttpClientTest, UnsafeRequestsFailAtOnceWithoutGoingOut) {
  const std::string url = peer_.base() + "/x";
  // A CR LF in a header value, the method or the URL would end its line and turn the rest into a
  // further header line. A space is not allowed in a header name.
  const std::vector<HttpRequest> cases = {
      {"GET", url, {{"X-A", "b\r\nX-Injected: 1"}}, {}, 5s},
      {"GET", url, {{"Bad Name", "v"}}, {}, 5s},
      {"GET\r\n", url, {}, {}, 5s},
      {"GET", url + "\r\nHost: other", {}, {}, 5s},
  };
  for (const HttpRequest& request : cases) {
    auto transfer = client_.Send(request);
    // There is no Wait before this: the failure has to be set by the time Send returns.
    EXPECT_TRUE(transfer->done());
    EXPECT_NE(transfer->error(), "");
  }
  EXPECT_EQ(client_.running(), 0u);
  // Gives a request that did go out time to reach the peer's record before that is checked.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(peer_.requests().empty());
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpoken) {
  auto transfer = client_.Send({"GET", "file:///etc/passwd", {}, {}, 5s});
  Wait(client_, *transfer);
  EXPECT_TRUE(transfer->done());
  EXPECT_NE(transfer->error(), "");
  EXPECT_EQ(transfer->body(), "");
}

TEST_F(HttpClientTest, ACancelledTransferNeverCompletes) {
  peer_.Script("/slow", {200, "late", 100ms});
  auto transfer = client_.Send({"GET", peer_.base() + "/slow", {}, {}, 5s});
  // Lets the client work on the transfer once, so that Cancel meets one already handed over.
  client_.Poll();
  client_.Cancel(transfer);
  EXPECT_EQ(client_.running(), 0u);
  // Waits out the full 300 ms, well past the reply's 100 ms delay. done() stays false after a
  // cancel, so a loop that waits for it needs a limit of its own.
  Wait(client_, *transfer, 300ms);
  EXPECT_FALSE(transfer->done());
}

TEST(HttpClientEscapeTest, KeepsOnlyUnreservedCharacters) {
  // Escaping goes byte by byte, so the two bytes of one accented letter become %C3%A9. A slash
  // becomes %2F, which keeps the value within one path segment.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"AIza-Sy_0.9~", "AIza-Sy_0.9~"},
      {"a b&c=d?e#f/g", "a%20b%26c%3Dd%3Fe%23f%2Fg"},
      {"../x", "..%2Fx"},
      {"\xC3\xA9", "%C3%A9"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(HttpClient::Escape(in), out) << in;
}

TEST(HttpClientEscapeTest, PathsKeepTheirSlashesAndSegmentCharacters) {
  // A segment that is exactly one or two dots is escaped, as it would otherwise move the path;
  // "..a" and "..." are ordinary names and stay. A percent sign becomes %25, so text that is
  // already escaped would be escaped twice.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"projects/p/operations/42", "projects/p/operations/42"},
      {"a:b@c!$&'()*+,;=-._~", "a:b@c!$&'()*+,;=-._~"},
      {"a b?c#d%e[f]\"", "a%20b%3Fc%23d%25e%5Bf%5D%22"},
      {"../x/./y/..", "%2E%2E/x/%2E/y/%2E%2E"},
      {"..a/.b./...", "..a/.b./..."},
      {"\xC3\xA9", "%C3%A9"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(HttpClient::EscapePath(in), out) << in;
}

}  // namespace
}  // namespace vn::platform
