#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/NoteSink.h"
#include "core/SceneController.h"
#include "notes/NotesData.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

namespace vn::platform {
class GameObject;
class InputField;
class Text;
}  // namespace vn::platform

namespace vn {

class ListWindow;
struct NotesMergeResult;
class Trash;
struct TrashEntry;
class lng;
class voice;
class xmldata;

// Screen state of the notes screen.
enum class State : std::int32_t { no = 0, settings = 1, categories = 2, notes = 3, note = 4 };

// Controller of the notes screen: its states and navigation, the category and notes lists, and
// the operations that edit the notes. Every change of the records is handed to the notes file's
// writer before the handler returns. Row handlers read the entry index from the leading digits of
// the tapped control's name; a tap whose index addresses no entry does nothing.
class UI : public platform::Behaviour, public SceneController, public NoteSink {
 public:
  UI();
  ~UI() override;

  // Start-up of the screen, called by the string table once it is filled.
  void onStart() override;
  void ChangeLng();
  // Shows and hides the panels for `state`; callers set `state` first.
  void SetState();
  void OpenCat();
  void OpenNote();
  void OpenCats();
  // Opens note `note_number` of category `category` as a tap on its row in that category's
  // drawn notes list would (a search result); nothing when there is no such note.
  void OpenNoteOf(int category, int note_number);

  // Draws a whole list from the records: the category list for `cat0`, else the notes of
  // category `cat_num` for `note0`. The template shows entry 0; the other entries get rows only
  // around what the list's viewport shows (ListWindow), made afresh from the template.
  void LoadCats(platform::GameObject* cat, int cat_num);
  // Shows `txt` and colour `color` on `cat`, the row drawn for entry `i` (a fresh copy of the
  // template, or the template itself for entry 0); the list names the row for its entry.
  void CreateItem(const std::string& txt, int i, platform::GameObject* cat, int color);
  static platform::Color SetColors(int color);
  static std::string GetName(int i);

  // Appends a dictated note to the open category.
  void CreateNote(const std::string& txt, const std::string& ttl) override;
  void onNoteChanged();
  void btnChangeColor();
  void btnEditName();
  void btnSaveEdit();
  void btnCloseWndEdit();
  void btnShowCreateCat();
  void btnCreateCat();
  void btnCloseWndCreateCat();
  void btnDeleteCat();
  void btnDeleteNote();
  void btnDeleteNoteFromNote();
  void DeleteNote();

  // The trash that every delete keeps its records in first; null without a data folder.
  Trash* trash() const { return trash_.get(); }
  // Puts a trash entry back at its old place, draws the lists again and saves; the entry leaves
  // the trash once the notes file holds it. False when there is no such entry.
  bool RestoreFromTrash(std::int64_t id);
  // Adds what `from` holds and the records lack (MergeNotes), draws the lists again and saves;
  // one line per category that got something, none when nothing was new.
  std::vector<std::string> ImportNotes(const NotesData& from);
  // The notes file was changed by another program: goes on with `change.merged` (already in the
  // notes file's component), keeps what the merge took out in the trash, draws the lists again
  // and keeps the open note open when it is still there (else its category's list).
  void TakeOutsideNotes(const NotesMergeResult& change);

  // The Back key: walks back one state per press, at most one press per 0.3 s while it is held,
  // and in the category list offers to quit.
  void Update() override;
  // Every frame while Back is held (its repeat), else none.
  float NextDue() const override;
  void btnSetting();
  void btnCloseSetttings();
  void CloseWndSuccess();
  void CloseWndError();
  void btnAgain();
  // Shares the open note, or the text just dictated, as plain text with a subject.
  void btnSend();
  void btnSendFromRecord();
  void ClsExit();
  void btnExit();

  platform::Handle<lng> L;
  platform::Handle<voice> v;
  platform::Handle<xmldata> _xmldata;
  NotesData ndata;
  State state = State::no;
  platform::Handle<platform::GameObject> top;
  platform::Handle<platform::GameObject> settings;
  platform::Handle<platform::GameObject> catlist;
  platform::Handle<platform::GameObject> noteslist;
  platform::Handle<platform::GameObject> note;
  platform::Handle<platform::GameObject> cat0;
  platform::Handle<platform::GameObject> note0;
  platform::Handle<platform::GameObject> onenote;
  platform::Handle<platform::GameObject> btnMain;
  platform::Handle<platform::GameObject> btnSub;
  platform::Handle<platform::GameObject> CatPar;
  platform::Handle<platform::GameObject> NotePar;
  platform::Handle<platform::GameObject> wndEdit;
  platform::Handle<platform::GameObject> wndCreateCat;
  platform::Handle<platform::GameObject> wndExit;
  // Hints shown in place of an empty category list and an empty notes list.
  platform::Handle<platform::GameObject> catHint;
  platform::Handle<platform::GameObject> noteHint;
  platform::Handle<platform::Text> wndTextMain;
  platform::Handle<platform::Text> wndTextSub;
  platform::Handle<platform::InputField> tmp_note;
  float height = 0.0f;
  float dh = 0.07f;  // gap between rows, a fraction of the row parent's height
  float xmin = 0.0f;
  float xmax = 0.0f;
  float ymin = 0.0f;
  float ymax = 0.0f;
  std::int32_t cat_index = 0;
  std::int32_t note_index = 0;
  float doubleclick = 0.0f;

 private:
  // The string (group, item) in the current interface language.
  std::string Str(int group, int item) const;
  static void SetLabel(platform::GameObject* object, const std::string& text);
  void SetShownLabel(const char* name, const std::string& text) const;
  // Plays the sound of the shown object of that name, unless sounds are muted.
  void Play(const char* name) const;
  void Save();
  void RedrawCategories();
  // Shows each list's hint exactly while the list shows no row, labelled in the current language.
  void ShowHints();
  void DrawList(platform::GameObject* cat, int cat_num);
  void RedrawNotes();
  // The entry index carried by the tapped control's name, or -1.
  int TappedIndex() const;
  const Category* CategoryAt(int index) const;
  const Notes* NoteAt(int category, int index) const;
  void ShowNote(int index);
  // The entry made ready for a change. A save in the background may still be reading the arrays
  // the records hold, so they are never changed in place: the arrays on the way to the entry are
  // copied (entries are small handles; their texts are shared) and the copy is changed.
  Category* EditCategory(int index);
  Notes* EditNote(int category, int index);
  void ShowExitWindow();
  // Removes note `note_index` of category `cat_index`, once the trash holds it.
  bool RemoveNote();
  // Loads the trash from the data folder and drops its entries older than 30 days.
  void OpenTrash();
  // Keeps what a delete is about to remove in the trash, on disk, and tells the undo bar; false
  // (and the bar says so) when the trash could not keep it: the delete must not happen then.
  bool KeepInTrash(TrashEntry entry);

  // The rows of the category list or of the notes list, made when first drawn.
  ListWindow& RowsOf(bool categories);
  // Shows entry `i` of the category list or of the listed category's notes on a row.
  void DrawEntry(platform::GameObject& row, bool categories, int i);

  bool backHeldAtStart_ = false;
  std::unique_ptr<ListWindow> catRows_;
  std::unique_ptr<ListWindow> noteRows_;
  std::unique_ptr<Trash> trash_;
  int listedCategory_ = 0;  // the category whose notes the notes list shows
};

}  // namespace vn
