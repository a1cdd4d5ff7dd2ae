#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include "speechd/LocalSpeechd.h"
#include "speechd/SpeechClips.h"

namespace vn::testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// A plain TCP connection from a loopback address of its own choosing (all of 127/8 is
// loopback), so that a test can be several clients.
class RawConnection {
 public:
  RawConnection(int port, const char* from) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                 ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool Send(const std::string& text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Sends `text` a byte each `interval`, stopping early once the server answers.
  void Trickle(const std::string& text, std::chrono::milliseconds interval) {
    for (char byte : text) {
      if (!Send(std::string(1, byte))) return;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(interval.count())) > 0) return;
    }
  }
  // What the server sends first, waiting up to `limit` for it.
  std::string ReadSome(std::chrono::milliseconds limit) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return "";
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
  }
  // What the server sends until it closes the connection or `limit` passes; `closed` tells.
  std::string ReadUntilClosed(std::chrono::milliseconds limit, bool& closed) {
    std::string got;
    closed = false;
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 1))) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed = true;
        break;
      }
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Each connection takes its place on a thread of its own: waits until `count` have (the
// asking connection aside), so that a test knows which one comes past a limit.
void WaitUntilOpen(const LocalSpeechd& speechd, int count) {
  const std::string line = "voicenotes_speechd_connections " + std::to_string(count + 1) + "\n";
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (speechd.Get("/metrics", "").text.find(line) == std::string::npos && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

speechd::ServerOptions GuardedOptions() {
  auto o = TestServerOptions();
  o.workers = 1;
  o.limits.headers = std::chrono::milliseconds(6000);
  o.limits.bodyGrace = std::chrono::milliseconds(500);
  o.limits.bodyBytesPerSecond = 1000;
  o.limits.perAddress = 8;
  o.limits.total = 100;
  return o;
}

TEST(SpeechdConnections, SlowClientsDelayNobodyAndAreClosedAtTheirDeadline) {
  SpeechClips clips;
  LocalSpeechd speechd(GuardedOptions());
  const nlohmann::json request = RequestFor(clips.Flite("call me"));
  auto timed = [&] {
    const auto start = Clock::now();
    const HttpReply reply = speechd.Post("/v1/speech:recognize", request);
    EXPECT_EQ(reply.status, 200) << reply.text;
    return Clock::now() - start;
  };
  const auto alone = timed();  // the decoder is loaded from here on

  // Eight slow clients with eight connections each, none past its headers.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int client = 2; client < 10; ++client)
    for (int i = 0; i < 8; ++i) {
      const std::string from = "127.0.0." + std::to_string(client);
      slow.push_back(std::make_unique<RawConnection>(speechd.port(), from.c_str()));
      ASSERT_TRUE(slow.back()->connected());
      ASSERT_TRUE(slow.back()->Send("POST /v1/speech:recognize HTTP/1.1\r\nHost: x\r\n"));
    }

  WaitUntilOpen(speechd, 64);

  // A client past its own limit is told to come back; another client is still served, within
  // two seconds of its decode time.
  RawConnection ninth(speechd.port(), "127.0.0.2");
  bool closed = false;
  const std::string refused = ninth.ReadUntilClosed(std::chrono::seconds(2), closed);
  EXPECT_EQ(refused.rfind("HTTP/1.1 503", 0), 0u) << refused;
  EXPECT_NE(refused.find("Retry-After: "), std::string::npos) << refused;
  EXPECT_NE(refused.find("\"UNAVAILABLE\""), std::string::npos) << refused;
  EXPECT_TRUE(closed);

  EXPECT_LT(timed(), alone + std::chrono::seconds(2));

  // Those that never finish their headers are closed once their time is up.
  for (size_t i = 0; i < slow.size(); ++i) {
    const std::string got = slow[i]->ReadUntilClosed(std::chrono::seconds(8), closed);
    EXPECT_TRUE(closed) << i << ": " << got;
    EXPECT_EQ(got.rfind("HTTP/1.1 408", 0), 0u) << i << ": " << got;
  }
  const HttpReply metrics = speechd.Get("/metrics", "");
  EXPECT_NE(metrics.text.find("voicenotes_speechd_connections_timed_out_total 64\n"),
            std::string::npos)
      << metrics.text;
  EXPECT_NE(metrics.text.find("voicenotes_speechd_connections_refused_total 1\n"),
            std::string::npos)
      << metrics.text;
}

TEST(SpeechdConnections, TheKeyAndTheSizeAreCheckedBeforeTheBodyWhichMustKeepUp) {
  LocalSpeechd speechd(GuardedOptions());
  const std::string key = kTestKey;
  struct Case {
    const char* name;
    std::string head;
    std::string trickle;  // sent a byte each 100 ms after the headers
    const char* status;
    std::chrono::milliseconds within;
  } cases[] = {
      {"wrong key, body not sent",
       "POST /v1/speech:recognize?key=wrong HTTP/1.1\r\n"
       "Content-Length: 5000000\r\n\r\n",
       "", "HTTP/1.1 403", std::chrono::milliseconds(1000)},
      {"no key, body not sent",
       "POST /v1/speech:longrunningrecognize HTTP/1.1\r\n"
       "Content-Length: 5000000\r\n\r\n",
       "", "HTTP/1.1 403", std::chrono::milliseconds(1000)},
      {"over the size limit",
       "POST /v1/speech:recognize?key=" + key +
           " HTTP/1.1\r\n"
           "Content-Length: 20000000\r\n\r\n",
       "", "HTTP/1.1 400", std::chrono::milliseconds(1000)},
      // 1000 bytes at 1000 B/s plus 0.5 s: cut off at 1.5 s, long before the body is in.
      {"a body that trickles",
       "POST /v1/speech:recognize?key=" + key +
           " HTTP/1.1\r\n"
           "Content-Length: 1000\r\n\r\n",
       std::string(40, ' '), "HTTP/1.1 408", std::chrono::milliseconds(3500)},
  };
  for (const Case& c : cases) {
    RawConnection connection(speechd.port(), "127.0.0.1");
    ASSERT_TRUE(connection.Send(c.head)) << c.name;
    const auto start = Clock::now();
    bool closed = false;
    connection.Trickle(c.trickle, std::chrono::milliseconds(100));
    const std::string answer = connection.ReadUntilClosed(c.within, closed);
    EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.name << ": " << answer;
    EXPECT_TRUE(closed) << c.name;
    EXPECT_LT(Clock::now() - start, c.within) << c.name;
  }
}

TEST(SpeechdConnections, ConnectionsBeyondTheTotalAreAnswered503) {
  auto options = GuardedOptions();
  options.limits.total = 3;
  options.limits.perAddress = 0;
  LocalSpeechd speechd(options);
  // Each of three is answered once, so it holds its place (kept alive) before the fourth comes.
  std::vector<std::unique_ptr<RawConnection>> open;
  for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
    open.push_back(std::make_unique<RawConnection>(speechd.port(), from));
    ASSERT_TRUE(open.back()->Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_NE(open.back()->ReadSome(std::chrono::seconds(5)), "");
  }
  RawConnection fourth(speechd.port(), "127.0.0.5");
  bool closed = false;
  const std::string answer = fourth.ReadUntilClosed(std::chrono::seconds(2), closed);
  EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
  open.pop_back();  // room for one again, once the server has seen it go
  const auto until = Clock::now() + std::chrono::seconds(3);
  int status = 0;
  while ((status = speechd.Get("/v1/operations/1").status) != 404 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(status, 404);
}

}  // namespace
}  // namespace vn::testing_support
