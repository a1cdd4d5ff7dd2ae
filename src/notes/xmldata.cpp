/*
 * Moves the notes records in `ndata` to and from their XML file. prevStart has to run first, since
 * it sets the folder and name that the path is built from; after it either btnLoadXML fills the
 * records or onStart makes the default ones. SaveXML and CreateXML both pass through StartWrite,
 * which refuses the save, takes in another program's changes instead, or hands a function that
 * makes the bytes to the background writer. Update then collects the outcomes, repeats a failed
 * save and looks for outside changes. A load that fails on an existing file sets `readOnly_`,
 * which StartWrite checks before any later save.
 */
#include "notes/xmldata.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "core/Global.h"
#include "core/lng.h"
#include "notes/NotesMerge.h"
#include "notes/NotesSync.h"
#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PendingWork.h"
#include "platform/files/BackgroundFileWriter.h"
#include "platform/files/DataFolder.h"
#include "platform/files/FileWatch.h"
#include "platform/files/WholeFile.h"

namespace vn {

namespace {

// The file's text without its byte-order mark, in the buffer it was read into.
SharedString WithoutBom(std::string bytes) {
  // The difference in size is the length of the mark: 10 bytes that begin with the 3-byte UTF-8
  // mark strip to 7, so the first 3 are erased.
  if (StripBom(bytes).size() != bytes.size()) bytes.erase(0, bytes.size() - StripBom(bytes).size());
  return SharedString(std::move(bytes));
}

// In seconds. The delays run 1, 2, 4, 8, 16, 32 and then 60, as the doubled 64 is cut to this
// limit.
constexpr float kLongestRetryDelay = 60.0f;

// A new list on each call, so filling one, as onStart does, cannot show up in another holder's
// records.
std::shared_ptr<std::vector<Category>> NoCategories() {
  return std::make_shared<std::vector<Category>>();
}

}  // namespace

// Made once and shared with each save's closure, so the bytes of unchanged categories carry over
// from one save to the next.
xmldata::xmldata() : pieces_(std::make_shared<NotesXmlPieces>()) {}
// The writer's own destructor still finishes the last write.
xmldata::~xmldata() = default;

std::filesystem::path xmldata::FilePath() const {
  return std::filesystem::path(_FileLocation) / (_FileName + ".xml");
}

void xmldata::prevStart() {
  const auto folder = engine().services().Get<platform::DataFolder>();
  _FileLocation = folder ? folder->notes().string() : std::string();
  ndata._Cat.reset();
  _FileName = "SaveData";
  // The test of `pendingProbe_` keeps a second prevStart from adding a second probe; OnDestroy
  // sets it back to 0.
  if (const auto work = engine().services().Get<platform::PendingWork>(); work && !pendingProbe_)
    pendingProbe_ = work->Add([self = platform::Handle<xmldata>(this)] {
      return self && self->writer_ && self->writer_->Busy() ? "saving " + self->_FileName + ".xml"
                                                            : std::string();
    });
  sync_.reset();
  if (!_FileLocation.empty())
    sync_ = std::make_unique<NotesSync>(
        FilePath(), [this](const std::string& line) { engine().log().Write(line); });
  if (!_FileLocation.empty()) {
    if (const int removed = platform::RemoveStaleTemporaryFiles(FilePath()))
      engine().log().Write("removed " + std::to_string(removed) +
                           " temporary files of unfinished saves");
  }
}

// The link itself is looked at, not its target, so a dangling link counts as a file. So does a
// path whose status cannot be read: only a definite "not found" gives false.
bool xmldata::HasFile() const {
  std::error_code ec;
  return !_FileLocation.empty() && std::filesystem::symlink_status(FilePath(), ec).type() !=
                                       std::filesystem::file_type::not_found;
}

void xmldata::onStart() {
  L = engine().FindObjectOfType<lng>();
  static const Lang kNoTable;
  if (!L) engine().log().Write("no string table in the scene; the default notes are blank");
  const Lang& table = L ? L->L : kNoTable;
  int language = Global(engine()).LANGUAGE();
  // Languages from 3 up use the texts of 2: 1 stays 1, 5 becomes 2.
  int r = language < 3 ? language : 2;
  auto text = [&](int item) { return SharedString(table.w(r, 3, item)); };

  auto categories = NoCategories();
  // Items 12 and 13 go to the two categories themselves, 14 to 19 in pairs to their notes: 14/15
  // and 16/17 in the first, 18/19 in the second.
  categories->push_back({0, 3, text(12),
                         std::make_shared<std::vector<Notes>>(std::vector<Notes>{
                             {0, 2, text(14), text(15)}, {0, 3, text(16), text(17)}})});
  categories->push_back(
      {0, 4, text(13),
       std::make_shared<std::vector<Notes>>(std::vector<Notes>{{0, 4, text(18), text(19)}})});
  ndata._Cat = std::move(categories);
  SaveXML();
}

void xmldata::SaveXML() {
  if (sync_) sync_->Handing(ndata);
  // The snapshot shares the records' arrays and texts: a handful of pointer copies. The bytes are
  // made on the writer thread, anew only for the categories that changed.
  StartWrite([snapshot = ndata, pieces = pieces_] { return pieces->Write(snapshot); });
}

// The text is captured by value because the writer may call the function after this call has
// returned, and a retry may call it once more.
void xmldata::CreateXML(const std::string& data) {
  StartWrite([data] { return data; });
}

// True means the records are on their way to the file, though not necessarily through `produce`. A
// refusal for a read-only run or an unreadable changed file returns false too, and leaves its
// reason in `saveFailure_`.
bool xmldata::StartWrite(std::function<platform::FilePieces()> produce) {
  if (_FileLocation.empty()) {
    engine().log().Error("can't save " + _FileName + ".xml: there is no data folder");
    return false;
  }
  if (!readOnly_.empty()) {
    saveFailure_ = readOnly_;
    engine().log().Error("can't save " + _FileName + ".xml: " + readOnly_);
    return false;
  }
  // A file another program changed is never saved over: it is merged first (and the merge
  // saved), or waited for while it cannot be read.
  if (sync_ && !(writer_ && writer_->Busy())) {
    // When this is true, `ndata` has been replaced and, if it was merged, already saved by a
    // nested SaveXML. `produce` still holds the records from before and is dropped, since writing
    // it would undo what was taken in.
    if (TakeOutsideChanges(true)) return true;
    if (sync_->Waiting()) {
      saveFailure_ = _FileName + ".xml was changed by another program and cannot be read yet";
      return false;
    }
  }
  // Copied before `produce` is moved into the writer below; RetrySave needs it again if this write
  // fails.
  latest_ = produce;
  const std::filesystem::path file = FilePath();
  if (!writer_ || writer_->path() != file) {
    // A writer serves one path. Its outcomes are collected before it is replaced, or they would be
    // lost with it.
    if (writer_) WaitForSaves();
    writer_ = std::make_unique<platform::BackgroundFileWriter>(file);
  }
  writer_->Write(std::move(produce));
  return true;
}

void xmldata::WaitForSaves() {
  // The order matters: logging the finished write tells `sync_` that the file was written, and
  // only then is its merge base waited for.
  WaitForNotesFile();
  if (sync_) sync_->WaitForBase();
}

void xmldata::WaitForNotesFile() {
  if (writer_) {
    writer_->Wait();
    LogFinishedWrites();
  }
}

float xmldata::NextDue() const {
  // A write that runs is looked at every frame, so its outcome is logged in the frame it ends.
  if (writer_ && writer_->Busy()) return platform::kDueNow;
  // At time 10 with a retry due at 14 the watch brings this down to 11; a retry due at 10.5 stays
  // first.
  float due = retryAt_ >= 0.0f ? retryAt_ : platform::kNeverDue;
  // The file is looked at once a second for another program's changes.
  if (sync_) due = std::min(due, engine().time().time + 1.0f);
  return due;
}

void xmldata::Update() {
  // Comes first because an outcome can set or cancel the retry that the next lines test.
  LogFinishedWrites();
  if (retryAt_ >= 0.0f && engine().time().time >= retryAt_) {
    // Cleared before the attempt, as LogFinishedWrites sets a new time only when none is set.
    retryAt_ = -1.0f;
    RetrySave();
  }
  // While a retry is due the file is not checked here; the retry goes through StartWrite, which
  // makes that check itself.
  if (sync_ && retryAt_ < 0.0f && !(writer_ && writer_->Busy())) TakeOutsideChanges(false);
}

void xmldata::RetrySave() {
  // Repeats the last save handed over, with the records as they were then, and is subject to the
  // same refusals as any other save.
  if (latest_) StartWrite(latest_);
}

platform::FileResult xmldata::SaveCopyTo(const std::filesystem::path& file) {
  try {
    // Runs on the calling thread and formats all records anew, since `pieces_` belongs to the
    // writer thread. `readOnly_` is not consulted, so this works in a read-only run too.
    auto result = platform::ReplaceFileAtomically(file, WriteNotesXml(ndata));
    engine().log().Write(result ? "saved a copy as " + file.string()
                                : "can't save a copy: " + result.error);
    return result;
  } catch (const std::exception& e) {
    return platform::FileResult::Failure(std::string("can't save a copy: ") + e.what());
  }
}

void xmldata::OnDestroy() {
  if (const auto work = engine().services().Get<platform::PendingWork>(); work && pendingProbe_)
    work->Remove(pendingProbe_);
  pendingProbe_ = 0;
  WaitForSaves();
}

void xmldata::LogFinishedWrites() {
  if (!writer_) return;
  const std::string name = writer_->path().filename().string();
  for (auto& outcome : writer_->TakeFinished()) {
    if (!outcome.result) {
      engine().log().Error("can't save " + name + ": " + outcome.result.error);
      saveFailure_ = outcome.result.error;
      // Saves made while a retry is due fail alike; they do not put it off.
      if (retryAt_ < 0.0f) {
        // A first failure at time 20 sets the retry for 21 and the delay to 2; if that fails at
        // 21, the next is due at 23.
        retryAt_ = engine().time().time + retryDelay_;
        retryDelay_ = std::min(retryDelay_ * 2.0f, kLongestRetryDelay);
      }
      continue;
    }
    saveFailure_.clear();
    // With another write still to come the file is about to change again, so `sync_` is told only
    // once the writer is idle.
    if (sync_ && !writer_->Busy()) sync_->Written();
    // Any successful save cancels the pending retry and starts the delays over at 1 second.
    retryAt_ = -1.0f;
    retryDelay_ = 1.0f;
    engine().log().Write("file saved");
    if (!outcome.result.warning.empty())
      engine().log().Write("saved " + name +
                           ", but it may not survive a power cut: " + outcome.result.warning);
  }
}

// Reads the text only and leaves `ndata` alone. Unlike btnLoadXML it throws when the file is
// missing or cannot be read.
std::string xmldata::LoadXML() {
  auto read = platform::ReadWholeFile(FilePath());
  if (!read.ok) throw std::runtime_error(read.error);
  _data = WithoutBom(std::move(read.bytes));
  return std::string(*_data);
}

bool xmldata::btnLoadXML() {
  std::string name = _FileName + ".xml";
  if (_FileLocation.empty()) {
    engine().log().Error("can't load " + name + ": there is no data folder");
    ndata._Cat = NoCategories();
    return false;
  }
  try {
    // Taken before the read: if the file changes in between, the stamp is the older one and a
    // later comparison can still notice the change.
    const platform::FileStamp stamp = platform::FileStamp::Of(FilePath());
    auto read = platform::ReadFileBuffer(FilePath());
    if (!read.ok) {
      // Only a missing file leaves saving allowed; any other read error makes the run read-only,
      // so the unread content is not replaced.
      if (!read.missing) {
        KeepUnloadable(read.error);
        return false;
      }
      engine().log().Error("can't load " + name +
                           ": the file is missing; starting with no categories");
      ndata._Cat = NoCategories();
      return false;
    }
    if (StripBom(std::string_view(read.bytes.get(), read.size)).empty()) {
      engine().log().Error("can't deserialize");
      return false;
    }
    // Parsed in the buffer it was read into, which the records' texts then view: the load keeps
    // no second copy of the file.
    ndata = ReadNotesXmlInPlace(std::move(read.bytes), read.size);
    if (sync_) sync_->Loaded(ndata, stamp);
  } catch (const std::bad_alloc&) {
    KeepUnloadable("out of memory while loading it");
    return false;
  } catch (const std::exception& e) {
    KeepUnloadable(e.what());
    return false;
  }
  return true;
}

// Needs `sync_`, which both callers test first.
bool xmldata::TakeOutsideChanges(bool force) {
  if (!force && !sync_->Due(engine().time().time)) return false;
  auto change = sync_->CheckFile(ndata);
  if (!change && !force && !sync_->Waiting()) change = sync_->TakeConflictCopy(ndata);
  if (!change) return false;
  // The records are in place before the handler runs, and the save comes after it, so it writes
  // `ndata` as the handler left it.
  ndata = change->result.merged;
  if (!ndata._Cat) ndata._Cat = NoCategories();
  if (OutsideChanged) OutsideChanged(change->result);
  if (change->merged) SaveXML();
  return true;
}

void xmldata::KeepUnloadable(const std::string& reason) {
  // What was read so far goes, so that the memory it held is free for the run.
  ndata = NotesData();
  // Nothing in this class clears the reason again, so saves are refused for as long as the
  // component lives.
  readOnly_ = _FileName + ".xml could not be loaded (" + reason +
              "); it is kept as it is and nothing is saved over it";
  engine().log().Error("can't load " + _FileName + ".xml: " + reason +
                       "; starting with no categories, and the file is not saved over this run");
  ndata._Cat = NoCategories();
}

std::string xmldata::SerializeObject(const NotesData& pObject) {
  return WriteNotesXml(pObject);
}

NotesData xmldata::DeserializeObject(const std::string& pXmlizedString) {
  return ReadNotesXml(pXmlizedString);
}

std::string xmldata::UTF8ByteArrayToString(const std::vector<std::uint8_t>& characters) {
  return std::string(characters.begin(), characters.end());
}

std::vector<std::uint8_t> xmldata::StringToUTF8ByteArray(const std::string& pXmlString) {
  return std::vector<std::uint8_t>(pXmlString.begin(), pXmlString.end());
}

}  // namespace vn
