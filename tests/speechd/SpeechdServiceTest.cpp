/*
 * Checks what running speechd as a service needs: key files, the health and metrics endpoints, and
 * the signals that reload keys or stop the program. Key files are read by calling ReadKeyFile
 * directly, and health and metrics are asked of a LocalSpeechd. The signal test starts the real
 * program through SpeechdProcess, which learns the port from its first line of output and sends
 * its log to a file. That log is read only after the program has ended, to see what was written
 * and that no key or transcript is in it.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "speechd/Keys.h"
#include "speechd/LocalSpeechd.h"
#include "speechd/SpeechClips.h"

namespace vn::testing_support {
namespace {

// The mode is set by chmod because creation is subject to the umask, and because opening a file
// that already exists keeps its old mode. Tests can therefore reuse one name with another text and
// mode.
std::string WriteFile(const std::string& name, const std::string& text, mode_t mode) {
  const std::string path = ::testing::TempDir() + "/" + name;
  std::ofstream(path, std::ios::trunc) << text;
  ::chmod(path.c_str(), mode);
  return path;
}

// Gives an empty string when the file cannot be opened.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SpeechdKeyFile, NamedKeysAreReadAndABadFileIsRefusedWithoutShowingAKey) {
  const std::string secret = "s3cret-key-value";
  // In the first case the comment and the blank line are skipped, the CR at a line end does not
  // become part of the key, and the extra spaces around "phone" and its key do not count. A key
  // without a name is called "default". Mode 0640 passes while 0644 and 0602 do not: the group may
  // read the file, but others may neither read nor write it.
  struct Case {
    const char* name;
    std::string text;
    mode_t mode;
    std::vector<std::string> names;  // empty: refused
    const char* message;
  } cases[] = {
      {"names, a comment, a blank line, CRLF",
       "# household\r\noffice " + secret + "\r\n\r\n  phone   other-key \n",
       0600,
       {"office", "phone"},
       ""},
      {"a key alone", secret + "\n", 0640, {"default"}, ""},
      {"readable by others", "office " + secret + "\n", 0644, {}, "other users"},
      {"writable by others", "office " + secret + "\n", 0602, {}, "other users"},
      {"a name twice", "a " + secret + "\na other\n", 0600, {}, ":2: the name a"},
      {"a key twice", "a " + secret + "\nb " + secret + "\n", 0600, {}, ":2: a key is given twice"},
      {"three words", "a b " + secret + "\n", 0600, {}, ":1: a line holds a name and a key"},
      {"no key", "# nothing yet\n\n", 0600, {}, "holds no key"},
  };
  for (const Case& c : cases) {
    const std::string path = WriteFile("speechd.keys", c.text, c.mode);
    try {
      const auto keys = speechd::ReadKeyFile(path);
      std::vector<std::string> names;
      for (const auto& k : keys) names.push_back(k.name);
      // A file that should have been refused but was read fails here, as its names are compared
      // with an empty list.
      EXPECT_EQ(names, c.names) << c.name;
      EXPECT_EQ(keys.front().key, secret) << c.name;
    } catch (const std::runtime_error& e) {
      // The other way round: an exception is right only for a case that lists no names.
      EXPECT_TRUE(c.names.empty()) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
      // Messages point to a line by its number, such as ":2:", and must not quote the key that
      // stands on it.
      EXPECT_EQ(std::string(e.what()).find(secret), std::string::npos) << c.name;
    }
  }
  EXPECT_THROW(speechd::ReadKeyFile(::testing::TempDir() + "/no-such-keys"), std::runtime_error);
}

TEST(SpeechdHealth, HealthIsReadyOnlyOnceTheDecodersAreLoaded) {
  auto broken = TestServerOptions();
  // Nothing lies under this path, so the decoders cannot load; the server must still answer, with
  // 503.
  broken.model = speechd::ModelPaths::EnglishUnder(::testing::TempDir() + "/no-model");
  LocalSpeechd unready(broken);
  EXPECT_EQ(unready.Get("/healthz", "").status, 503);

  LocalSpeechd ready;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  // Loading takes a while after the start, so the first answers may be other than 200; the last
  // status is kept for the check below.
  while ((status = ready.Get("/healthz", "").status) != 200 &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(status, 200);
}

TEST(SpeechdMetrics, TheFiguresFollowTheRequests) {
  SpeechClips clips;
  LocalSpeechd speechd;
  const auto request = RequestFor(clips.Flite("please call the dentist"));
  // One good request, one with a wrong key and one long-running request make three requests but
  // two decodes, and 2 x 1.52 s of audio gives the 3.04 expected below. Waiting for the operation
  // to finish lets the count of busy workers return to 0.
  ASSERT_EQ(speechd.Post("/v1/speech:recognize", request).status, 200);
  ASSERT_EQ(speechd.Post("/v1/speech:recognize", request, "wrong").status, 403);
  const HttpReply accepted = speechd.Post("/v1/speech:longrunningrecognize", request);
  ASSERT_EQ(speechd.WaitForOperation(accepted.body["name"]).status, 200);

  httplib::Client client("127.0.0.1", speechd.port());
  auto metrics = client.Get("/metrics");
  ASSERT_TRUE(metrics);
  ASSERT_EQ(metrics->status, 200);
  EXPECT_NE(metrics->get_header_value("Content-Type").find("text/plain; version=0.0.4"),
            std::string::npos);
  const std::string& text = metrics->body;
  // The lines that hold a figure end in a newline, so that a count of 1 is not found inside a
  // count of 10.
  for (const char* line : {
           "voicenotes_speechd_requests_total{endpoint=\"recognize\",status=\"200\"} 1\n",
           "voicenotes_speechd_requests_total{endpoint=\"recognize\",status=\"403\"} 1\n",
           "voicenotes_speechd_requests_total{endpoint=\"longrunningrecognize\",status=\"200\"} "
           "1\n",
           "voicenotes_speechd_decode_seconds_count 2\n",
           "voicenotes_speechd_decode_seconds_bucket{le=\"+Inf\"} 2\n",
           "voicenotes_speechd_audio_seconds_total 3.04\n",
           "voicenotes_speechd_operations 1\n",
           "voicenotes_speechd_workers 2\n",
           "voicenotes_speechd_workers_busy 0\n",
           "voicenotes_speechd_queue_depth 0\n",
           "# TYPE voicenotes_speechd_decode_seconds histogram\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << "in:\n" << text;
  // The newline in front makes this match the sample itself and not a "# TYPE" line that mentions
  // the name.
  EXPECT_NE(text.find("\nprocess_resident_memory_bytes "), std::string::npos);
  EXPECT_EQ(text.find("process_resident_memory_bytes 0\n"), std::string::npos);
}

// The program itself, with a key file, read again on SIGHUP, stopped by SIGTERM.
class SpeechdProcess {
 public:
  // Returns once the program has printed its first line or closed its output, so with a port above
  // 0 it is ready to be asked. The port stays 0 when the pipe fails or no line comes; the caller
  // has to check it.
  SpeechdProcess(const std::string& keyFile, const std::string& log) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, 2);
      ::close(out[0]);
      ::unsetenv("VOICENOTES_SPEECHD_KEY");
      ::execl(VN_SPEECHD_PATH, VN_SPEECHD_PATH, "--key-file", keyFile.c_str(), "--workers", "1",
              "--drain-seconds", "120", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* in = ::fdopen(out[0], "r");
    char line[128] = {};
    if (in && std::fgets(line, sizeof line, in)) {
      const std::string text = line;  // "listening http://127.0.0.1:PORT"
      port_ = std::atoi(text.substr(text.rfind(':') + 1).c_str());
    }
    if (in) std::fclose(in);
  }
  ~SpeechdProcess() {
    if (pid_ > 0 && ::kill(pid_, SIGKILL) == 0) ::waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // 0 stands for no answer at all. Each call makes its own client, so one request can run in
  // another thread while the test goes on.
  int Post(const std::string& key, const std::string& body) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(60, 0);
    auto r =
        client.Post("/v1/speech:recognize", {{"X-Goog-Api-Key", key}}, body, "application/json");
    return r ? r->status : 0;
  }
  // The exit status once it ends, -1 if it has not within `limit`.
  int Wait(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // The process is reaped and its pid may be given to another, so it is forgotten here; the
        // destructor then sends no signal.
        pid_ = -1;
        // Death by a signal is reported as a shell does it, 128 plus the number, so SIGKILL gives
        // 137 and cannot be taken for a clean 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

TEST(SpeechdProgramService, KeysAreReadAgainOnHupAndTermFinishesTheRequestUnderWay) {
  SpeechClips clips;
  const std::string office = "office-key-4f1c9a0b7e", home = "home-key-93d1e77c20",
                    later = "later-key-0a8b55f1d3";
  const std::string keys =
      WriteFile("service.keys", "office " + office + "\nhome " + home + "\n", 0600);
  const std::string log = ::testing::TempDir() + "/speechd-service.log";
  SpeechdProcess speechd(keys, log);
  ASSERT_GT(speechd.port(), 0);
  const std::string body = RequestFor(clips.Flite("please call the dentist")).dump();
  EXPECT_EQ(speechd.Post(office, body), 200);
  EXPECT_EQ(speechd.Post(home, body), 200);

  // The program handles a signal in its own time, so the request is repeated for up to 5 seconds;
  // the last status is returned so that a failure shows it.
  auto untilStatus = [&](const std::string& key, int status) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int got = 0;
    while ((got = speechd.Post(key, body)) != status && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return got;
  };
  // The new file names neither office nor home. Once the later key works, the office key must be
  // refused: a reload replaces the set and does not add to it.
  WriteFile("service.keys", "later " + later + "\n", 0600);
  ::kill(speechd.pid(), SIGHUP);
  EXPECT_EQ(untilStatus(later, 200), 200);
  EXPECT_EQ(speechd.Post(office, body), 403);

  // A file others may read is not taken: the keys in use stay.
  WriteFile("service.keys", "office " + office + "\n", 0644);
  ::kill(speechd.pid(), SIGHUP);
  // A refused reload changes no status that could be polled for, so this waits a fixed time.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(speechd.Post(later, body), 200);
  EXPECT_EQ(speechd.Post(office, body), 403);

  // Stopped while a long recording is decoded: it is still answered, then the program ends.
  const auto sentence = clips.Flite("remind me to water the plants after the meeting on thursday");
  const std::string longBody = RequestFor(clips.Join({sentence, sentence})).dump();
  // Post blocks until the answer comes, so it runs in another thread while this one sends the
  // signal.
  auto running = std::async(std::launch::async, [&] { return speechd.Post(later, longBody); });
  // Gives the request time to reach the server, as SIGTERM has to arrive while it is under way.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(speechd.pid(), SIGTERM);
  EXPECT_EQ(running.get(), 200);
  EXPECT_EQ(speechd.Wait(std::chrono::seconds(120)), 0);

  const std::string text = ReadAll(log);
  EXPECT_NE(text.find("key=office recognize 200 audio=1.520 decode="), std::string::npos) << text;
  EXPECT_NE(text.find("key=later recognize 200"), std::string::npos) << text;
  EXPECT_NE(text.find("key=- recognize 403"), std::string::npos) << text;
  EXPECT_NE(text.find("keeping the keys in use"), std::string::npos) << text;
  // The log names a key by its label, or by "-" when it was refused; neither the keys nor the
  // words spoken may appear.
  for (const std::string& never : {office, home, later, std::string("dentist")})
    EXPECT_EQ(text.find(never), std::string::npos) << never << " in:\n" << text;
}

}  // namespace
}  // namespace vn::testing_support
