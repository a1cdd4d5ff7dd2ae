#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vn::testing_support {

// Speech clips made at run time with flite (voice rms) or espeak-ng, through sox -R so the
// same text always gives the same bytes; kept in a folder removed with this object.
class SpeechClips {
 public:
  SpeechClips() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vn-clips-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~SpeechClips() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  SpeechClips(const SpeechClips&) = delete;
  SpeechClips& operator=(const SpeechClips&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  // `text` (plain words, no quotes) spoken by flite's rms voice as 16-bit WAV at `rate` Hz.
  std::filesystem::path Flite(const std::string& text, int rate = 16000, int channels = 1) {
    const auto raw = Next("raw");
    Run("flite -voice rms -t '" + text + "' -o '" + raw.string() + "'");
    return Convert(raw, rate, channels);
  }
  std::filesystem::path Espeak(const std::string& text, const std::string& voice = "en-us") {
    const auto raw = Next("raw");
    Run("espeak-ng -v " + voice + " -s 140 -w '" + raw.string() + "' '" + text + "'");
    return Convert(raw, 16000, 1);
  }
  // `seconds` of digital silence.
  std::filesystem::path Silence(double seconds, int rate = 16000) {
    auto out = Next("wav");
    Run("sox -n -R -r " + std::to_string(rate) + " -c 1 -b 16 '" + out.string() + "' trim 0 " +
        std::to_string(seconds));
    return out;
  }
  // The clips one after another.
  std::filesystem::path Join(const std::vector<std::filesystem::path>& clips) {
    auto out = Next("wav");
    std::string command = "sox -R";
    for (const auto& c : clips) command += " '" + c.string() + "'";
    Run(command + " '" + out.string() + "'");
    return out;
  }

  static std::vector<std::uint8_t> Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path Next(const char* ext) {
    return dir_ / ("clip" + std::to_string(++count_) + "." + ext + ".wav");
  }
  std::filesystem::path Convert(const std::filesystem::path& raw, int rate, int channels) {
    auto out = Next("wav");
    Run("sox -R '" + raw.string() + "' -r " + std::to_string(rate) + " -c " +
        std::to_string(channels) + " -b 16 '" + out.string() + "'");
    return out;
  }
  static void Run(const std::string& command) {
    if (std::system((command + " 2>/dev/null").c_str()) != 0)
      throw std::runtime_error("failed: " + command);
  }

  std::filesystem::path dir_;
  int count_ = 0;
};

}  // namespace vn::testing_support
