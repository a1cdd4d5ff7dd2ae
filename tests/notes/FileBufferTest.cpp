#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "NotesTestSupport.h"
#include "platform/files/WholeFile.h"

namespace vn::test {
namespace {

// Bytes that differ with their position, so that a part read into the wrong place shows.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i * 7919 % 26);
  return bytes;
}

void Write(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A large file is read in parts side by side: every size reads the file's bytes.
TEST(ReadFileBuffer, ReadsTheWholeFileAtEverySize) {
  const struct {
    const char* what;
    size_t size;
  } cases[] = {
      {"empty", 0},
      {"small", 100},
      {"just under the size read in parts", (size_t{4} << 20) - 1},
      {"in parts of uneven size", (size_t{9} << 20) + 4097},
      {"in the most parts, the last one longer", (size_t{17} << 20) + 1},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = Pattern(c.size);
    Write(dir / "file", bytes);
    const platform::FileBuffer read = platform::ReadFileBuffer(dir / "file");
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.size, bytes.size());
    EXPECT_EQ(std::memcmp(read.bytes.get(), bytes.data(), bytes.size()), 0);
  }
}

// Whatever cannot be read fails as ReadWholeFile fails.
TEST(ReadFileBuffer, FailsAsReadWholeFileFails) {
  TempDir dir;
  Write(dir / "large", Pattern(size_t{9} << 20));
  std::filesystem::create_directory(dir / "folder");
  const struct {
    const char* what;
    std::filesystem::path file;
    size_t limit;
  } cases[] = {
      {"missing", dir / "missing", platform::kReadLimit},
      {"a folder", dir / "folder", platform::kReadLimit},
      {"larger than the limit", dir / "large", size_t{8} << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::FileRead expected = platform::ReadWholeFile(c.file, c.limit);
    const platform::FileBuffer read = platform::ReadFileBuffer(c.file, c.limit);
    ASSERT_FALSE(expected.ok);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.missing, expected.missing);
    EXPECT_EQ(read.error, expected.error);
    EXPECT_EQ(read.bytes, nullptr);
  }
}

}  // namespace
}  // namespace vn::test
