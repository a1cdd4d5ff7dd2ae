#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vn::bench {

// A fresh folder for one benchmark's files, removed afterwards. VN_BENCH_DIR puts it on another
// disk than the system's temporary folder.
class Folder {
 public:
  Folder() {
    const char* base = std::getenv("VN_BENCH_DIR");
    std::string pattern =
        ((base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
         "vn-bench-XXXXXX")
            .string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path File() const { return path_ / "SaveData.xml"; }

 private:
  std::filesystem::path path_;
};

}  // namespace vn::bench
