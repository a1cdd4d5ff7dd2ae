#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "notes/NotesData.h"
#include "platform/files/WholeFile.h"
#include "platform/prefs/PreferenceStore.h"

namespace vn::test {

// A fresh folder under the system temp folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vn-notes-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.insert(entry.path().filename().string());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// A small tmpfs of its own inside a TempDir, which the test may fill up or make read-only.
// Mounting needs root; `mounted()` is false where the machine does not allow it.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& at, const char* size) : at_(at) {
    std::filesystem::create_directories(at_);
    mounted_ =
        ::mount("tmpfs", at_.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  bool MakeReadOnly() {
    return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  // Writes a file that takes what room is left.
  void Fill() const {
    const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    for (char byte = 'f'; fd >= 0 && ::write(fd, &byte, 1) == 1;) {
    }
    if (fd >= 0) ::close(fd);
  }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

inline std::string Bytes(const std::filesystem::path& file) {
  return platform::ReadWholeFile(file).bytes;
}

inline void Put(const std::filesystem::path& file, const std::string& bytes) {
  ASSERT_TRUE(platform::ReplaceFileAtomically(file, bytes).ok);
}

// Preferences kept in memory, for components whose tests need a store but not a database.
class MemoryPreferenceStore : public platform::PreferenceStore {
 public:
  int GetInt(const std::string& key, int defaultValue) const override {
    auto it = ints.find(key);
    return it == ints.end() ? defaultValue : it->second;
  }
  std::string GetString(const std::string& key, const std::string& defaultValue) const override {
    auto it = strings.find(key);
    return it == strings.end() ? defaultValue : it->second;
  }
  bool Has(const std::string& key) const override {
    return ints.count(key) != 0 || strings.count(key) != 0;
  }
  bool SetInt(const std::string& key, int value) override {
    strings.erase(key);
    ints[key] = value;
    return true;
  }
  bool SetString(const std::string& key, const std::string& value) override {
    ints.erase(key);
    strings[key] = value;
    return true;
  }

  std::map<std::string, int> ints;
  std::map<std::string, std::string> strings;
};

// A note with only its title and text set, as tables of cases write them.
inline Notes MakeNote(const char* title, const char* text) {
  Notes note;
  note.shorttext = title;
  note.fulltext = text;
  return note;
}
inline std::shared_ptr<std::vector<Notes>> NoteList(std::vector<Notes> notes) {
  return std::make_shared<std::vector<Notes>>(std::move(notes));
}
inline std::shared_ptr<std::vector<Category>> CategoryList(std::vector<Category> categories) {
  return std::make_shared<std::vector<Category>>(std::move(categories));
}

// Records that use every shape the file can hold: absent and empty arrays and texts, negative
// and extreme integers, escaped and non-ASCII characters, line feeds and tabs.
inline NotesData MixedRecords() {
  NotesData data;
  data._Cat = CategoryList({
      {0, 3, "Poems & <songs>",
       NoteList({{0, 2, "Title", "line one\nline two\t\"quoted\" 'x'"},
                 {-7, 2147483647, "", std::nullopt},
                 {-2147483648, 0, std::nullopt, "Привет, 世界 🙂"}})},
      {1, 4, std::nullopt, nullptr},
      {0, 0, "", NoteList({})},
  });
  return data;
}

}  // namespace vn::test
