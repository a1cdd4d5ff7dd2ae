#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include <spdlog/common.h>

namespace vn {

struct LogOptions {
  bool verbose = false;  // --verbose: everything down to debug lines
  // Also keep the lines in this file (a window run's log), rotated at `rotateBytes`.
  std::optional<std::filesystem::path> file;
  std::size_t rotateBytes = 1024 * 1024;
  std::size_t keptFiles = 3;
};

// The level VOICENOTES_LOG names (debug, info, warn or error), or nullopt for any other text.
std::optional<spdlog::level::level_enum> ParseLogLevel(const std::string& name);

// Log lines go to standard error, never to standard output, where scripts read JSON lines; at
// warn unless --verbose (debug) or VOICENOTES_LOG says otherwise. Returns a warning to show when
// VOICENOTES_LOG holds no level, or the log file cannot be opened (the run goes on without it).
std::string SetUpLogging(const LogOptions& options);

// $XDG_STATE_HOME/voicenotes/voicenotes.log (default ~/.local/state/voicenotes/).
std::filesystem::path DefaultLogFile();

}  // namespace vn
