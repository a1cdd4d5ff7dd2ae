/*
 * Runs the speechd program named by VN_SPEECHD_PATH as a process of its own and checks what only a
 * real process shows: its address and key, how long it lives, and the status it exits with. Tests
 * that need a living server start it through OfflineRecognizer and talk to the base URL and key
 * which that object reports. Tests of start-up alone go through RunStatus, which runs a shell
 * command to its end and gives back a number. The pid helpers poll, because a process ends at a
 * moment the test cannot know.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/OfflineRecognizer.h"
#include "speechd/LocalSpeechd.h"

namespace vn::testing_support {
namespace {

OfflineRecognizer::Options ThisBuild() {
  OfflineRecognizer::Options options;
  options.program = VN_SPEECHD_PATH;
  return options;
}

// For a pid that is not our child waitpid fails at once and changes nothing, so only the kill
// decides; signal 0 delivers nothing and just tells whether the process exists.
bool Alive(pid_t pid) {
  // A child of ours that ended stays a zombie until reaped; reap it first.
  ::waitpid(pid, nullptr, WNOHANG);
  return ::kill(pid, 0) == 0;
}

bool EndsWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (!Alive(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Read to the end of the stream, not by file size, because files under /proc report a size of 0. A
// file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stdin is /dev/null, so a program started with --exit-with-stdin sees the end of its input at
// once and stops by itself. -1 means the shell did not exit normally.
int RunStatus(const std::string& command) {
  const int status = std::system((command + " </dev/null >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SpeechdProgram, AChildServesOnLoopbackWithAKeyThatIsNotOnItsCommandLine) {
  SpeechClips clips;
  auto recognizer = OfflineRecognizer::Start(ThisBuild());
  ASSERT_TRUE(recognizer->baseUrl().starts_with("http://127.0.0.1:")) << recognizer->baseUrl();
  EXPECT_GE(recognizer->key().size(), 32u);
  // The arguments in cmdline are separated by NUL bytes; the string keeps them all, so the search
  // goes past the first argument.
  EXPECT_EQ(
      ReadAll("/proc/" + std::to_string(recognizer->pid()) + "/cmdline").find(recognizer->key()),
      std::string::npos);

  httplib::Client client(recognizer->baseUrl());
  client.set_read_timeout(60, 0);
  const std::string body = RequestFor(clips.Flite("please call the dentist")).dump();
  auto ok = client.Post("/v1/speech:recognize?key=" + recognizer->key(), body, "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_NE(ok->body.find("please call the dentist"), std::string::npos) << ok->body;
  auto wrong = client.Post("/v1/speech:recognize?key=guess", body, "application/json");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 403);

  // The pid is copied first because the object is gone after reset. Alive is asked once, without
  // polling, so the child must have ended by the time the destructor returns.
  const pid_t pid = recognizer->pid();
  recognizer.reset();
  EXPECT_FALSE(Alive(pid));
}

TEST(SpeechdProgram, TheChildDiesWithItsParent) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t parent = ::fork();
  if (parent == 0) {
    // A stand-in for the app: it starts the recognizer, says which process it is, and dies
    // without any cleanup.
    ::close(report[0]);
    auto recognizer = OfflineRecognizer::Start(ThisBuild());
    const pid_t child = recognizer->pid();
    (void)!::write(report[1], &child, sizeof child);
    ::pause();
    ::_exit(0);
  }
  ::close(report[1]);
  pid_t child = -1;
  ASSERT_EQ(::read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  ::close(report[0]);
  ASSERT_TRUE(Alive(child));
  ::kill(parent, SIGKILL);
  ::waitpid(parent, nullptr, 0);
  // Not our child: it disappears once the kernel has killed it and init has reaped it.
  EXPECT_TRUE(EndsWithin(child, std::chrono::seconds(5)));
}

TEST(SpeechdProgram, TheKeyComesFromTheEnvironmentOrAFileAndNothingElse) {
  const std::string program = VN_SPEECHD_PATH;
  const std::string dir = ::testing::TempDir();
  // Both files hold the same text and differ only in mode, 0600 against 0644, so the mode alone
  // decides which one is taken.
  const std::string keyFile = dir + "/speechd-key";
  std::ofstream(keyFile) << "from-a-file\n";
  const std::string sharedKeyFile = dir + "/speechd-key-shared";
  std::ofstream(sharedKeyFile) << "from-a-file\n";
  ::chmod(keyFile.c_str(), 0600);
  ::chmod(sharedKeyFile.c_str(), 0644);
  // A key set in the environment of the test run would satisfy the cases that must fail for want
  // of one, so env removes it first.
  const std::string run =
      "env -u VOICENOTES_SPEECHD_KEY " + program + " --exit-with-stdin --workers 1";
  const std::string withFile = run + " --key-file " + keyFile;
  EXPECT_EQ(RunStatus(run), 2);                    // no key at all
  EXPECT_NE(RunStatus(run + " --key secret"), 0);  // no such option
  EXPECT_EQ(RunStatus(run + " --key-file " + dir + "/missing"), 2);
  EXPECT_EQ(RunStatus(run + " --key-file " + sharedKeyFile), 2);  // others may read it
  EXPECT_EQ(RunStatus(withFile), 0);                              // served, then stdin closed
  EXPECT_EQ(RunStatus("VOICENOTES_SPEECHD_KEY=k " + program + " --exit-with-stdin"), 0);
  EXPECT_EQ(RunStatus(withFile + " --listen nowhere"), 2);
  EXPECT_EQ(RunStatus(withFile + " --model " + dir + "/no-model"), 3);
}

TEST(SpeechdProgram, AWordsFileIsReadAtStartOrTheStartFails) {
  const std::string program = VN_SPEECHD_PATH;
  const std::string dir = ::testing::TempDir();
  const std::string run = "VOICENOTES_SPEECHD_KEY=k " + program + " --exit-with-stdin";
  EXPECT_EQ(RunStatus(run + " --words " + dir + "/no-words-here"), 2);

  SpeechClips clips;
  const std::string words = dir + "/speechd-words";
  std::ofstream(words) << "+kwintessa\nsarah\n";
  OfflineRecognizer::Options options = ThisBuild();
  options.arguments = {"--words", words};
  auto recognizer = OfflineRecognizer::Start(options);
  httplib::Client client(recognizer->baseUrl());
  client.set_read_timeout(60, 0);
  const std::string body = RequestFor(clips.Flite("please call kwintessa tomorrow")).dump();
  auto reply =
      client.Post("/v1/speech:recognize?key=" + recognizer->key(), body, "application/json");
  ASSERT_TRUE(reply);
  // The reply came from a plain client, so it is put into an HttpReply by hand to make Top usable;
  // a body that is not JSON throws here and fails the test.
  const HttpReply heard{reply->status, nlohmann::json::parse(reply->body), reply->body};
  EXPECT_EQ(heard.Top(), "please call kwintessa tomorrow") << reply->body;
}

}  // namespace
}  // namespace vn::testing_support
