/*
 * Chooses the log level, builds the standard error sink and an optional rotating file sink, and
 * makes them spdlog's default logger. Problems on the way are gathered into one warning instead of
 * stopping the run.
 */
#include "app/Logging.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "app/UserDirs.h"

namespace vn {

std::optional<spdlog::level::level_enum> ParseLogLevel(const std::string& name) {
  if (name == "debug") return spdlog::level::debug;
  if (name == "info") return spdlog::level::info;
  if (name == "warn") return spdlog::level::warn;
  if (name == "error") return spdlog::level::err;
  return std::nullopt;
}

std::filesystem::path DefaultLogFile() {
  std::filesystem::path state = XdgBaseDir("XDG_STATE_HOME", ".local/state");
  if (state.empty()) state = std::filesystem::current_path();
  return state / "voicenotes" / "voicenotes.log";
}

std::string SetUpLogging(const LogOptions& options) {
  std::string warning;
  spdlog::level::level_enum level = options.verbose ? spdlog::level::debug : spdlog::level::warn;
  // An empty variable counts as unset, and with --verbose the variable is not consulted, so a bad
  // name in it goes unreported.
  if (const char* env = std::getenv("VOICENOTES_LOG"); env && *env && !options.verbose) {
    if (const auto named = ParseLogLevel(env))
      level = *named;
    else
      warning = std::string("VOICENOTES_LOG=") + env +
                " names no level (debug, info, warn or error); logging at warn";
  }

  std::vector<spdlog::sink_ptr> sinks{std::make_shared<spdlog::sinks::stderr_color_sink_mt>()};
  if (options.file) {
    try {
      std::error_code ec;
      const auto dir = options.file->parent_path();
      // create_directories gives true only when it made a folder, so the permissions of an
      // existing one are left alone.
      if (std::filesystem::create_directories(dir, ec))
        ::chmod(dir.c_str(), S_IRWXU);  // the log is the user's own, as the notes are
      sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
          options.file->string(), options.rotateBytes, options.keptFiles));
    } catch (const spdlog::spdlog_ex& e) {
      if (!warning.empty()) warning += "; ";
      warning += "no log file: " + std::string(e.what());
    }
  }
  auto logger = std::make_shared<spdlog::logger>("voicenotes", sinks.begin(), sinks.end());
  logger->set_level(level);
  // Lines below warn may stay buffered for a while.
  logger->flush_on(spdlog::level::warn);
  spdlog::set_default_logger(logger);
  // Has to follow set_default_logger, so that the warning also reaches the new log file.
  if (!warning.empty()) spdlog::warn("{}", warning);
  return warning;
}

}  // namespace vn
