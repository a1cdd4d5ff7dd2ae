// voicenotes-speechd: offline speech recognition behind the same HTTP interface as the cloud
// service, for when no service key is set. Prints "listening http://HOST:PORT" on standard
// output once bound, then loads its decoders.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include "speechd/Server.h"
#include "speechd/UserWords.h"

namespace {

constexpr const char* kKeyVariable = "VOICENOTES_SPEECHD_KEY";

constexpr const char* kCredential = "speechd.keys";

// Where the keys come from: the environment (one key), else the key file, else the file that
// systemd's LoadCredential= hands over. `keyFile` is set to the file read, for SIGHUP.
std::vector<vn::speechd::NamedKey> ReadKeys(std::string& keyFile) {
  // An environment variable that is set but empty counts as unset, and the search goes on to the
  // file.
  if (const char* env = std::getenv(kKeyVariable); env && *env) {
    // The value is copied before unsetenv, because the pointer from getenv may not be used after
    // the variable is removed.
    std::string key = env;
    ::unsetenv(kKeyVariable);
    // An empty path is how the SIGHUP handler knows the key came from the environment, even if a
    // key file was also named on the command line.
    keyFile.clear();
    return {{"default", key}};
  }
  if (keyFile.empty()) {
    const char* credentials = std::getenv("CREDENTIALS_DIRECTORY");
    if (!credentials || !*credentials) return {};
    // The path is stored in the caller's variable, so a later SIGHUP reads the same file again.
    keyFile = std::string(credentials) + "/" + kCredential;
  }
  return vn::speechd::ReadKeyFile(keyFile);
}

// Splits HOST:PORT, removing the brackets of an IPv6 host. On false, the outputs may already have
// been changed, so callers must not use them.
bool SplitAddress(const std::string& address, std::string& host, int& port) {
  // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:8080"
  // gives host "::1" and port 8080.
  const size_t colon = address.rfind(':');
  if (colon == std::string::npos) return false;
  host = address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  try {
    size_t used = 0;
    port = std::stoi(address.substr(colon + 1), &used);
    // The whole rest must be a number: for "80x" stoi uses 2 of 3 characters, so the address is
    // refused. An empty or overflowing port makes stoi throw, which also ends in false.
    return !host.empty() && used == address.size() - colon - 1 && port >= 0 && port <= 65535;
  } catch (const std::exception&) {
    return false;
  }
}

// Settings are checked first, then signals are blocked, the port is bound and the helper threads
// start, before Listen occupies this thread. The exit status is 2 for an unusable address, key or
// words file, 1 when binding fails, 3 when a decoder fails to load and 0 after an ordinary stop.
int Run(int argc, char** argv) {
  CLI::App cli{
      "voicenotes-speechd: offline speech recognition over HTTP. The key that requests "
      "must carry comes from the environment variable VOICENOTES_SPEECHD_KEY or from "
      "--key-file (lines of `name key`, read again on SIGHUP, private to its owner), never "
      "from the command line."};
  std::string listen = "127.0.0.1:0", keyFile, modelDir = "/usr/share/pocketsphinx/model/en-us";
  std::string wordsFile;
  vn::speechd::ServerOptions options;
  double ttlSeconds = 600, drainSeconds = 30;
  bool exitWithStdin = false;
  std::string logLevel = "info";
  cli.add_option("--listen", listen, "HOST:PORT to serve on; port 0 picks a free one")
      ->capture_default_str();
  cli.add_option("--key-file", keyFile,
                 "file of `name key` lines (default: speechd.keys in $CREDENTIALS_DIRECTORY)");
  cli.add_option("--model", modelDir, "PocketSphinx en-US model folder")->capture_default_str();
  cli.add_option("--words", wordsFile,
                 "the user's words, one a line (\"+word\" for a favoured one): those the "
                 "dictionary lacks are pronounced and added, read once at start");
  cli.add_option("--workers", options.workers, "decodes at once")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  cli.add_option("--waiting", options.waiting, "decodes that may wait; more get 429")
      ->check(CLI::Range(0, 1024))
      ->capture_default_str();
  cli.add_option("--operation-ttl", ttlSeconds, "seconds a finished operation is kept")
      ->check(CLI::Range(0.001, 86400.0))
      ->capture_default_str();
  cli.add_option("--max-connections", options.limits.total, "connections open at once")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  cli.add_option("--max-connections-per-address", options.limits.perAddress,
                 "connections from one address; 0 for no limit of its own (behind a proxy)")
      ->check(CLI::Range(0, 100000))
      ->capture_default_str();
  cli.add_option("--drain-seconds", drainSeconds,
                 "on SIGTERM, how long requests being answered may take to finish")
      ->check(CLI::Range(0.0, 3600.0))
      ->capture_default_str();
  cli.add_flag("--exit-with-stdin", exitWithStdin, "stop when standard input closes");
  cli.add_option("--log-level", logLevel, "debug, info, warn or error")
      ->check(CLI::IsMember({"debug", "info", "warn", "error"}))
      ->capture_default_str();
  // This macro returns from Run itself on a bad option or on --help, with the status CLI11
  // chooses.
  CLI11_PARSE(cli, argc, argv);

  auto logger = spdlog::stderr_color_st("speechd");
  spdlog::set_default_logger(logger);
  spdlog::set_pattern("voicenotes-speechd: %l: %v");
  spdlog::set_level(spdlog::level::from_str(logLevel));

  std::string host;
  int port = 0;
  if (!SplitAddress(listen, host, port)) {
    std::cerr << "voicenotes-speechd: --listen needs HOST:PORT, got \"" << listen << "\"\n";
    return 2;
  }
  try {
    options.keys = ReadKeys(keyFile);
  } catch (const std::exception& e) {
    std::cerr << "voicenotes-speechd: " << e.what() << '\n';
    return 2;
  }
  if (options.keys.empty()) {
    std::cerr << "voicenotes-speechd: no key: set " << kKeyVariable << " or pass --key-file\n";
    return 2;
  }
  options.model = vn::speechd::ModelPaths::EnglishUnder(modelDir);
  if (!wordsFile.empty()) {
    try {
      options.words = vn::speechd::ReadUserWords(wordsFile);
    } catch (const std::exception& e) {
      std::cerr << "voicenotes-speechd: --words: " << e.what() << '\n';
      return 2;
    }
  }
  // Rounded to whole milliseconds; the smallest accepted value, 0.001 s, becomes 1 ms, so the
  // result is never zero.
  options.operationTtl = std::chrono::milliseconds(std::llround(ttlSeconds * 1000.0));

  // Signals are taken by a thread of their own, so they stop the server cleanly.
  sigset_t signalSet;
  sigemptyset(&signalSet);
  sigaddset(&signalSet, SIGTERM);
  sigaddset(&signalSet, SIGINT);
  sigaddset(&signalSet, SIGHUP);
  // Threads inherit the mask of the thread that creates them, so this comes before any are started
  // here. A thread that left SIGTERM unblocked could receive it and end the process at once,
  // bypassing sigwait.
  pthread_sigmask(SIG_BLOCK, &signalSet, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  vn::speechd::Decoder::RouteLibraryLog();
  const auto started = std::chrono::steady_clock::now();
  vn::speechd::Server server(options);
  int bound = 0;
  try {
    bound = server.Bind(host, port);
  } catch (const std::exception& e) {
    std::cerr << "voicenotes-speechd: " << e.what() << '\n';
    return 1;
  }
  // Puts back the brackets that SplitAddress removed, so that an IPv6 host still forms a valid
  // URL.
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  // Prints the port Bind returned, since the requested one may be 0. std::endl flushes, so a
  // parent reading through a pipe sees the line at once.
  std::cout << "listening http://" << shown << ":" << bound << std::endl;

  // A stop asked for before the server runs would be lost: wait until it runs (or has ended).
  std::atomic<bool> listenEnded{false};
  auto stop = [&] {
    while (!server.IsRunning() && !listenEnded)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server.Stop();
  };
  // This thread uses Run's locals by reference and is not joined; they stay alive because Run,
  // from here on, ends in _Exit or not at all.
  std::thread signals([&] {
    for (;;) {
      int signal = 0;
      sigwait(&signalSet, &signal);
      if (signal != SIGHUP) break;
      if (keyFile.empty()) {
        spdlog::warn("SIGHUP: the key comes from the environment, there is no key file to read");
        continue;
      }
      try {
        // The file is read completely before the keys are replaced, so a read that throws leaves
        // the server's keys untouched.
        auto keys = vn::speechd::ReadKeyFile(keyFile);
        const size_t count = keys.size();
        server.ReplaceKeys(std::move(keys));
        spdlog::info("SIGHUP: {} key(s) read from {}", count, keyFile);
      } catch (const std::exception& e) {
        spdlog::error("SIGHUP: keeping the keys in use: {}", e.what());
      }
    }
    // Reached on SIGTERM or SIGINT. The detached timer below ends the process with status 0 at the
    // limit, unless the end of Run gets there first.
    spdlog::info("stopping: answering the requests under way (up to {} s)", drainSeconds);
    // Requests still running after the limit are not waited for.
    std::thread([drainSeconds] {
      std::this_thread::sleep_for(std::chrono::duration<double>(drainSeconds));
      spdlog::warn("stopping: requests still under way after {} s are dropped", drainSeconds);
      std::_Exit(0);
    }).detach();
    stop();
  });
  if (exitWithStdin) {
    std::thread([&] {
      char buffer[256];
      // Input is discarded; the loop ends when read returns 0 at end of input or -1 on an error,
      // and either one stops the server.
      while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
      }
      stop();
    }).detach();
  }
  int status = 0;
  std::thread loader([&] {
    const std::string error = server.WaitLoaded();
    if (!error.empty()) {
      // Set before stop, and read by the main thread only after it has joined this one, so a plain
      // int is enough.
      status = 3;
      stop();
      return;
    }
    spdlog::info("ready: {} decoder(s) loaded in {:.2f} s", options.workers,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  });
  server.Listen();
  // Releases a stop call still polling for a server that has already finished, or that never came
  // to run; without it that loop would not end.
  listenEnded = true;
  // A stop during loading still waits here until WaitLoaded returns, because the status is not
  // final before then.
  loader.join();
  // Long-running decodes are not waited for: nobody is left to read their answers.
  if (status == 0) spdlog::info("stopped");
  // Returning normally would destroy the signals thread object while it is still joinable, which
  // calls std::terminate.
  std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  // What the run did not handle still ends with a message instead of an abort.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "voicenotes-speechd: %s\n", e.what());
  } catch (...) {
    std::fputs("voicenotes-speechd: unexpected error\n", stderr);
  }
  return 1;
}
