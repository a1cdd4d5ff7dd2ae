#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "notes/NotesData.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

namespace vn {

class lng;

// Owns the notes file "SaveData.xml" in the data folder: builds the default content on the first
// run, loads the file at start-up and rewrites it after every change of `ndata`.
//
// Saves replace the file crash-safely (the previous file stays until the new one is on disk);
// prevStart removes the temporary files of saves that were killed mid-way. A file that cannot be
// loaded is never lost: it is copied aside as "SaveData.xml.unreadable-<UTC time>" and the
// records start with an empty category list; the next save replaces the file itself.
class xmldata : public platform::Behaviour {
 public:
  void prevStart();
  void onStart();
  // True when the file was read and its records are loaded.
  bool btnLoadXML();
  // Whether there is anything at the file's path, readable or not.
  bool HasFile() const;
  void SaveXML();
  void CreateXML(const std::string& data);
  std::string LoadXML();
  std::string SerializeObject(const NotesData& pObject);
  // Throws NotesXmlError when the text is not a notes document.
  NotesData DeserializeObject(const std::string& pXmlizedString);
  // Bytes and text are both UTF-8 here, so these keep every byte (a byte-order mark included).
  std::string UTF8ByteArrayToString(const std::vector<std::uint8_t>& characters);
  std::vector<std::uint8_t> StringToUTF8ByteArray(const std::string& pXmlString);

  platform::Handle<lng> L;
  std::string _FileLocation;
  std::string _FileName;
  std::string _data;
  NotesData ndata;

 private:
  std::filesystem::path FilePath() const;
  void KeepUnloadable(const std::filesystem::path& file, const std::string& reason);
};

}  // namespace vn
