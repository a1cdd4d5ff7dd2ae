#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "notes/NotesData.h"
#include "notes/SharedString.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/files/WholeFile.h"

namespace vn::platform {
class BackgroundFileWriter;
}

namespace vn {

class lng;
struct NotesMergeResult;
class NotesSync;
class NotesXmlPieces;

// Owns the notes file "SaveData.xml" in the data folder: builds the default content on the first
// run, loads the file at start-up and rewrites it after every change of `ndata`.
//
// Saves run on a writer thread of the component's own: `SaveXML` hands over the records and
// returns; the writer makes the bytes and replaces the file crash-safely (the previous file
// stays until the new one is on disk). At most one write runs and a newer state replaces one that
// waits. "file saved" or "can't save SaveData.xml: …" is logged in the first frame after a write
// ends (or by WaitForSaves). The records handed over are read while the writer runs, so their
// arrays must not be changed in place afterwards: a change makes new arrays (the screen copies
// the arrays on the way to an entry it changes). Leaving the scene or the app waits for the last
// write. prevStart removes the temporary files of saves that were killed mid-way.
//
// A file that is there but cannot be loaded, for whatever reason (damaged, too large, memory
// running out), is never saved over: the records start with an empty category list and the run
// is read-only for the file, saying why (ReadOnlyReason). A save that fails is retried, 1 s after
// the failure and then twice as long each time up to a minute, until one succeeds; SaveFailure
// says why while the last save has failed.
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
  // Blocks until the last handed-over write is on disk and logs the outcomes.
  void WaitForSaves();
  // The same for the notes file alone: the merge base beside it may still be being written.
  void WaitForNotesFile();
  // Why the file is not saved this run; empty when saves go to it.
  const std::string& ReadOnlyReason() const { return readOnly_; }
  // Why the last save failed or was refused; empty once a save succeeds.
  const std::string& SaveFailure() const { return saveFailure_; }
  // Writes the latest records again now (the retry button), whatever the backoff says.
  void RetrySave();
  // Writes the current records to `file`, crash-safely, before it returns: a way out when the
  // notes file cannot be written. The notes file itself is left as it is.
  platform::FileResult SaveCopyTo(const std::filesystem::path& file);
  std::string LoadXML();
  std::string SerializeObject(const NotesData& pObject);
  // Throws NotesXmlError when the text is not a notes document.
  NotesData DeserializeObject(const std::string& pXmlizedString);
  // Bytes and text are both UTF-8 here, so these keep every byte (a byte-order mark included).
  std::string UTF8ByteArrayToString(const std::vector<std::uint8_t>& characters);
  std::vector<std::uint8_t> StringToUTF8ByteArray(const std::string& pXmlString);

  void Update() override;
  float NextDue() const override;
  void OnDestroy() override;

  xmldata();
  ~xmldata() override;

  platform::Handle<lng> L;
  std::string _FileLocation;
  std::string _FileName;
  // The text LoadXML last read. Loading the records (btnLoadXML) and saving keep no text of the
  // file: the records hold what it says.
  SharedString _data = std::string();
  NotesData ndata;
  // Called when another program changed the notes file (or left a conflict copy of it) while the
  // app runs, once `ndata` holds the records to go on with: the file's, or those merged with the
  // changes here (then being saved).
  std::function<void(const NotesMergeResult&)> OutsideChanged;

 private:
  std::filesystem::path FilePath() const;
  // Hands the bytes `produce` makes to the writer; false when there is no data folder.
  bool StartWrite(std::function<platform::FilePieces()> produce);
  void LogFinishedWrites();
  void KeepUnloadable(const std::string& reason);
  // Takes in what another program changed: the file now (`force`), or, at most once a second,
  // the file and its conflict copies. True when the records changed.
  bool TakeOutsideChanges(bool force);

  std::unique_ptr<platform::BackgroundFileWriter> writer_;
  std::unique_ptr<NotesSync> sync_;               // the merge base and the watch on the file
  std::function<platform::FilePieces()> latest_;  // what the last save handed over makes
  // The bytes of the categories as last written, used on the writer thread only.
  std::shared_ptr<NotesXmlPieces> pieces_;
  std::string readOnly_;
  std::string saveFailure_;
  int pendingProbe_ = 0;   // what a scripted run's settle waits for: a save not yet logged
  float retryAt_ = -1.0f;  // engine time of the next automatic retry; negative: none due
  float retryDelay_ = 1.0f;
};

}  // namespace vn
