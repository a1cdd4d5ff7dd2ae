/*
 * Builds inputs for audio tests: WAV images in memory, sample values predictable from their index,
 * and temporary folders. A test can pass Ramp values to MakeWav and give the bytes to a parser, or
 * store them with WriteFile below a TempDir. The TempDir must outlive each use of its files.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vn::testing_support {

// Appends the low bytes of value, lowest first: 0x1234 with bytes = 2 gives 34 12. With bytes
// above 4 the shift would reach the width of the type, which is undefined.
inline void PutLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A canonical 16-bit PCM WAV image of interleaved samples.
inline std::vector<std::uint8_t> MakeWav(const std::vector<std::int16_t>& samples, int channels,
                                         int rate) {
  std::vector<std::uint8_t> out;
  const auto data = static_cast<std::uint32_t>(samples.size() * 2);
  out.reserve(44 + data);
  PutTag(out, "RIFF");
  PutLE(out, 36 + data, 4);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutLE(out, 16, 4);
  PutLE(out, 1, 2);
  PutLE(out, static_cast<std::uint32_t>(channels), 2);
  PutLE(out, static_cast<std::uint32_t>(rate), 4);
  PutLE(out, static_cast<std::uint32_t>(rate * channels * 2), 4);
  PutLE(out, static_cast<std::uint32_t>(channels * 2), 2);
  PutLE(out, 16, 2);
  PutTag(out, "data");
  PutLE(out, data, 4);
  for (std::int16_t s : samples) PutLE(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A distinct, recognisable value for sample i (never 0, so silence stands out).
inline std::int16_t Ramp(size_t i) {
  // The remainder is at most 29999, so the result fits 16 bits. As 7 and 30000 share no factor,
  // values repeat only after 30000 samples; Ramp(4286) is 1 + 30002 % 30000 = 3.
  return static_cast<std::int16_t>(1 + (i * 7) % 30000);
}

// A fresh folder below the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vn-test-XXXXXX").string();
    // mkdtemp replaces the Xs inside pattern itself, so pattern holds the real name afterwards. On
    // failure the path stays empty.
    path_ = mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace vn::testing_support
