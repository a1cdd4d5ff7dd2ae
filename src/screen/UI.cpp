/*
 * Runs the notes screen: it loads the records, switches between the categories list, a category's
 * notes and one note, and carries out every edit. A tap handler reads the row number from the
 * tapped object's name, changes ndata, redraws what shows the change and calls Save, which hands
 * the records to the file component. cat_index and note_index say which entry is open or being
 * renamed, and SetState must run after state and cat_index are set, as it shows panels and titles
 * from them. Edits replace the shared lists with changed copies rather than writing into them, so
 * other holders of the old lists are not affected.
 */
#include "screen/UI.h"

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/Global.h"
#include "core/Lang.h"
#include "core/SceneObjects.h"
#include "core/lng.h"
#include "notes/Trash.h"
#include "notes/xmldata.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Text.h"
#include "screen/ListWindow.h"
#include "screen/NoteTitle.h"
#include "screen/Palette.h"
#include "screen/RowName.h"
#include "speech/voice.h"

namespace vn {

namespace {

using platform::GameObject;

// The rename and the new-category windows each have their field at this same path, so one lookup
// serves both.
platform::InputField* FieldBelow(GameObject* window) {
  GameObject* field = window ? window->Find("EditPan/TMPInputField") : nullptr;
  return field ? field->GetComponent<platform::InputField>() : nullptr;
}

// Builds a new list without entry k and leaves the given one untouched for whoever shares it. The
// list must not be empty, as size() - 1 would wrap around to a huge reserve; callers check k
// first.
template <class T>
std::shared_ptr<std::vector<T>> Without(const std::vector<T>& entries, size_t k) {
  auto kept = std::make_shared<std::vector<T>>();
  kept->reserve(entries.size() - 1);
  for (size_t b = 0; b < entries.size(); ++b)
    if (b != k) kept->push_back(entries[b]);
  return kept;
}

// A null list counts as empty, so the first note of a category and the first category need no
// special case.
template <class T>
std::shared_ptr<std::vector<T>> With(const std::shared_ptr<std::vector<T>>& entries, T added) {
  auto grown = std::make_shared<std::vector<T>>();
  grown->reserve((entries ? entries->size() : 0) + 1);
  if (entries) grown->insert(grown->end(), entries->begin(), entries->end());
  grown->push_back(std::move(added));
  return grown;
}

}  // namespace

UI::UI() = default;
UI::~UI() = default;

// ---- start-up, states and navigation ----

void UI::onStart() {
  const Global prefs(engine());
  // A stored language of 0 is replaced by 2 before any label is looked up.
  if (prefs.LANGUAGE() == 0) prefs.LANGUAGE(2);

  L = engine().FindObjectOfType<lng>();
  v = engine().FindObjectOfType<voice>();
  backHeldAtStart_ = engine().input().GetKey(platform::KeyCode::Escape);
  _xmldata = engine().FindObjectOfType<xmldata>();

  // From the keyboard: a new note and search through their buttons where they are shown; quitting
  // through the exit window, which no button opens. Focus order follows the interface's direction.
  platform::FocusRing& keys = engine().focus();
  keys.BindShortcut(platform::NavKey::New, "btnAddNote");
  keys.BindShortcut(platform::NavKey::Find, "btnSearch");
  // The shortcut holds a handle instead of this, so a key pressed after the screen is gone does
  // nothing.
  keys.BindShortcut(platform::NavKey::Quit, "", [ui = platform::Handle<UI>(this)] {
    if (UI* target = ui.get()) target->ShowExitWindow();
  });
  keys.SetRightToLeft(
      [&engine = engine()] { return IsRightToLeft(Global(engine).LANGUAGE()); });

  GameObject* self = gameObject();
  wndTextMain = TextOf(self->Find("Canvas/TopButton/bgImage/btnMain/btnMaintxt"));
  wndTextSub = TextOf(self->Find("Canvas/TopButton/bgImage/btnSub/btnSubtxt"));
  if (GameObject* o = self->Find("Canvas/TopButton/bgImage/btnMain"))
    btnMain = engine().Find(o->name());
  if (GameObject* o = self->Find("Canvas/TopButton/bgImage/btnSub"))
    btnSub = engine().Find(o->name());

  if (_xmldata) {
    _xmldata->prevStart();
    // A non-zero flag means an earlier launch set it in the branch below.
    if (prefs.FIRST_RUN() != 0) {
      _xmldata->btnLoadXML();
    } else {
      prefs.FIRST_RUN(1);
      // A notes file without the flag (a restored backup, a lost or damaged preference store) is
      // loaded as on a later launch; the default content replaces only an empty one. One that
      // cannot be loaded stays as it is, and the run does not save over it.
      if (!_xmldata->HasFile() ||
          (!_xmldata->btnLoadXML() && _xmldata->ReadOnlyReason().empty()))
        _xmldata->onStart();
    }
    // From here on the screen edits its own records; Save copies them back to the component.
    ndata = _xmldata->ndata;
    // Guarded by a handle as well, since the callback is stored in another object.
    _xmldata->OutsideChanged = [ui = platform::Handle<UI>(this)](const NotesMergeResult& change) {
      if (UI* target = ui.get()) target->TakeOutsideNotes(change);
    };
  } else {
    engine().log().Write("no notes file component in the scene; notes are not kept");
  }
  OpenTrash();

  state = State::categories;
  // ChangeLng sets the hints while the category rows are not yet drawn; LoadCats sets them again
  // from the drawn list.
  ChangeLng();
  LoadCats(cat0, 0);
}

void UI::ChangeLng() {
  // A language change always lands in the categories list, whatever was open, because SetState
  // refreshes the titles for that state.
  state = State::categories;
  SetState();
  // The add-note labels sit in the notes list, which the categories state has just hidden; they
  // are relabelled all the same, so that they never keep an earlier language.
  auto find = [this](std::string_view name) {
    GameObject* label = engine().Find(name);
    return label ? label : Below(gameObject(), name);
  };
  SetButtonLabel(find, "btn_add_cat_txt", Str(2, 0));
  SetButtonLabel(find, "btn_add_note", Str(2, 1));
  ShowHints();
}

// Makes the panels match state without changing it. The list rows are not drawn here: callers that
// need fresh rows call LoadCats or a Redraw step as well.
void UI::SetState() {
  auto* sub = btnSub ? btnSub->GetComponent<platform::Button>() : nullptr;
  auto categoryName = [this] {
    const Category* c = CategoryAt(cat_index);
    return c ? c->name.value_or("") : std::string();
  };
  switch (state) {
    case State::no:
      return;
    case State::settings:
      // Settings lie over the current panels, so nothing beneath is hidden or retitled.
      Show(settings, true);
      return;
    case State::categories:
      Show(top, true);
      Show(settings, false);
      Show(catlist, true);
      Show(noteslist, false);
      Show(note, false);
      if (wndTextMain) wndTextMain->text = Str(1, 0);
      Show(btnSub, false);
      return;
    case State::notes:
      Show(top, true);
      Show(settings, false);
      Show(catlist, false);
      Show(noteslist, true);
      Show(note, false);
      Show(btnSub, true);
      // The button takes the row name of the open category, the kind of name TappedIndex reads a
      // number from.
      if (btnSub) btnSub->set_name(GetName(cat_index));
      // Its category is already on screen here, so the button is off; the note state turns it on.
      if (sub) sub->interactable = false;
      break;
    case State::note:
      Show(top, true);
      Show(settings, false);
      Show(catlist, false);
      Show(noteslist, false);
      Show(note, true);
      Show(btnSub, true);
      if (sub) sub->interactable = true;
      if (btnSub) btnSub->set_name(GetName(cat_index));
      break;
  }
  // Reached by the notes and note states only; both show the category's name next to the main
  // title.
  if (wndTextMain) wndTextMain->text = Str(1, 0);
  if (wndTextSub) wndTextSub->text = categoryName();
}

void UI::OpenCat() {
  const int k = TappedIndex();
  if (!CategoryAt(k) || !note0 || !note0->parent()) return;
  // Set before SetState, which reads it for the button's name and the title.
  cat_index = k;
  state = State::notes;
  SetState();
  LoadCats(note0, cat_index);
}

void UI::OpenNote() {
  ShowNote(TappedIndex());
}

void UI::OpenNoteOf(int category, int note_number) {
  // Checked before cat_index changes, so a position that no longer exists leaves the screen as it
  // was.
  if (!NoteAt(category, note_number) || !note0 || !note0->parent()) return;
  cat_index = category;
  // The list is drawn for the note's own category, so leaving the note shows that category's rows
  // and not those of the one open before.
  LoadCats(note0, cat_index);
  ShowNote(note_number);
}

void UI::ShowNote(int k) {
  const Notes* n = NoteAt(cat_index, k);
  // A missing note changes neither note_index nor state, which OpenNoteOf's callers can test.
  if (!n) return;
  note_index = k;
  state = State::note;
  SetState();
  if (onenote) SetLabel(onenote->Find("0000Category/Text"), n->shorttext.value_or(""));
  if (!tmp_note) return;
  if (auto* text = TextOf(tmp_note->gameObject()->Find("Text Area/Text")))
    text->fontSize = static_cast<float>(engine().screen().width) / 15.0f;
  // Filling the field is not an edit of the note, so it does not rewrite the file.
  tmp_note->SetTextWithoutNotify(n->fulltext.value_or(""));
}

void UI::OpenCats() {
  state = State::categories;
  SetState();
}

// ---- item lists ----

void UI::LoadCats(GameObject* cat, int cat_num) {
  // Drawn before the hints, which judge a list empty by whether its first row is switched on.
  DrawList(cat, cat_num);
  ShowHints();
}

void UI::ShowHints() {
  auto hint = [this](GameObject* object, GameObject* firstRow, int item) {
    if (!object) return;
    // Asks for the row's own switch, not its visibility: a row in a hidden list would otherwise
    // make a filled list look empty.
    const bool empty = !firstRow || !firstRow->activeSelf();
    Show(object, empty);
    if (empty) SetLabel(object, Str(2, item));
  };
  hint(catHint, cat0, 16);
  hint(noteHint, note0, 17);
}

void UI::DrawList(GameObject* cat, int cat_num) {
  if (!cat) return;
  const platform::RectTransform& layout = cat->rect();
  height = layout.anchorMax().y - layout.anchorMin().y;
  xmin = layout.anchorMin().x;
  xmax = layout.anchorMax().x;
  ymin = layout.anchorMin().y;
  ymax = layout.anchorMax().y;
  const RowGeometry geometry{xmin, xmax, ymin, height, dh};

  // The template passed in decides which list is drawn, by its name; for categories cat_num is not
  // used.
  const bool categories = cat0 && cat->name() == cat0->name();
  int count = 0;
  if (categories) {
    count = ndata._Cat ? static_cast<int>(ndata._Cat->size()) : 0;
  } else {
    // Kept apart from cat_index because rows are also filled later, while scrolling, and must go
    // on reading the category this list was drawn for.
    listedCategory_ = cat_num;
    const Category* category = CategoryAt(cat_num);
    count = category && category->_Note ? static_cast<int>(category->_Note->size()) : 0;
  }
  ListWindow& rows = RowsOf(categories);
  if (count == 0) {
    Show(cat, false);
  } else {
    if (!cat->activeSelf()) Show(cat, true);
    // The template itself is row 0, so it is filled here.
    DrawEntry(*cat, categories, 0);
    // ymin moves from the first row's lower edge to the last row's; geometry keeps the first row's
    // values.
    if (count > 1) ymin = geometry.BottomOf(count - 1);
  }
  rows.Draw(*cat, count, geometry);
}

ListWindow& UI::RowsOf(bool categories) {
  // Each list has its own window, made at first use. The flag is captured by value, so its
  // callback keeps drawing the same kind of entry.
  std::unique_ptr<ListWindow>& rows = categories ? catRows_ : noteRows_;
  if (!rows)
    rows = std::make_unique<ListWindow>(
        engine(), [this, categories](GameObject& row, int i) { DrawEntry(row, categories, i); });
  return *rows;
}

void UI::DrawEntry(GameObject& row, bool categories, int i) {
  // The records as they are now: a row made as the list scrolls shows every change since the
  // list was drawn.
  std::string text;
  // An entry that is gone by now is drawn with an empty text and colour 0.
  int color = 0;
  if (categories) {
    if (const Category* c = CategoryAt(i)) {
      text = c->name.value_or("");
      color = c->color;
    }
  } else if (const Notes* n = NoteAt(listedCategory_, i)) {
    text = n->shorttext.value_or("");
    color = n->color;
  }
  CreateItem(text, i, &row, color);
}

void UI::CreateItem(const std::string& txt, [[maybe_unused]] int i, GameObject* cat, int color) {
  // Called before the row is named for entry `i`: its parts still carry the template's names.
  if (!cat) return;
  SetLabel(cat->Find("0000Category/Text"), txt);
  if (GameObject* swatch = cat->Find("0000Color"))
    if (auto* image = swatch->GetComponent<platform::Image>()) image->color = SetColors(color);
}

platform::Color UI::SetColors(int color) {
  return PaletteColor(color);
}

std::string UI::GetName(int i) {
  return RowName(i);
}

// ---- editing ----

void UI::CreateNote(const std::string& txt, const std::string& ttl) {
  engine().log().Write(std::to_string(cat_index) + " cat_index");
  // Gives a fresh copy of the categories, so setting the new note list on it leaves the lists
  // shared with others unchanged.
  Category* category = EditCategory(cat_index);
  if (!category) return;
  category->_Note = With(category->_Note, Notes{0, 0, NoteTitle(txt, ttl), txt});
  RedrawNotes();
  state = State::notes;
  SetState();
  Save();
  Play("save1");
}

void UI::onNoteChanged() {
  // The field keeps the last note's text after that note was deleted; only the open note's
  // panel may write it back.
  if (!tmp_note || !Shown(note)) return;
  // Each change of the text copies the list of categories and this category's notes, but not the
  // other categories' notes.
  Notes* n = EditNote(cat_index, note_index);
  if (!n) return;
  n->fulltext = tmp_note->text();
  Save();
}

void UI::btnChangeColor() {
  const int k = TappedIndex();
  std::int32_t* color = nullptr;
  // A row number alone does not tell a note from a category; the list on screen decides.
  if (Shown(noteslist)) {
    if (Notes* n = EditNote(cat_index, k)) color = &n->color;
  } else if (Category* c = EditCategory(k)) {
    color = &c->color;
  }
  if (!color) return;
  *color = NextColor(*color);
  // The tapped object is the colour swatch itself, so it is recoloured in place and the list is
  // not redrawn.
  if (GameObject* swatch = engine().eventSystem().currentSelectedGameObject)
    if (auto* image = swatch->GetComponent<platform::Image>()) image->color = SetColors(*color);
  Save();
  Play("click");
}

void UI::btnEditName() {
  const int k = TappedIndex();
  // Which entry the window edits: the open note, a row of the notes list, or a category.
  enum class Target { OpenNote, ListNote, Category } target;
  // Stays null when the entry does not exist, and then the window does not open.
  const SharedString* current = nullptr;
  if (Shown(note)) {
    target = Target::OpenNote;
    if (const Notes* n = NoteAt(cat_index, note_index)) current = &n->shorttext;
  } else if (Shown(noteslist)) {
    target = Target::ListNote;
    if (const Notes* n = NoteAt(cat_index, k)) current = &n->shorttext;
  } else {
    target = Target::Category;
    if (const Category* c = CategoryAt(k)) current = &c->name;
  }
  if (!current || !wndEdit) return;
  // Copied out first, so the text no longer depends on the record while the window is set up.
  const std::string text = current->value_or("");

  Show(wndEdit, true);
  SetShownLabel("ttl_wnd_edit", Str(2, 5));
  SetButtonLabel(engine(), "btnCancel_txt", Str(2, 9));
  SetButtonLabel(engine(), "btnSave_txt", Str(2, 10));

  if (auto* field = FieldBelow(wndEdit)) field->SetText(text);
  // btnSaveEdit is started by another button, whose name says nothing of the row, so the target is
  // stored in the indices. This happens after the checks: a failed tap leaves them alone.
  if (target == Target::ListNote) note_index = k;
  if (target == Target::Category) cat_index = k;
  Play("click");
}

void UI::btnSaveEdit() {
  auto* field = FieldBelow(wndEdit);
  const std::string t = field ? field->text() : std::string();
  if (Shown(noteslist) || Shown(note)) {
    // Looked up anew, as the records may have changed while the window was open; if the entry is
    // gone, the window closes and nothing is saved.
    Notes* n = EditNote(cat_index, note_index);
    if (!n) {
      Show(wndEdit, false);
      return;
    }
    n->shorttext = t;
    // With the note open its title label is set directly; in the list the rows are drawn again.
    if (Shown(note))
      SetLabel(note->Find("NoteList/Note1/0000Category/Text"), t);
    else
      RedrawNotes();
  } else {
    Category* c = EditCategory(cat_index);
    if (!c) {
      Show(wndEdit, false);
      return;
    }
    c->name = t;
    RedrawCategories();
  }
  Save();
  Play("save1");
  Show(wndEdit, false);
}

void UI::btnCloseWndEdit() {
  Show(wndEdit, false);
  Play("click");
}

void UI::btnShowCreateCat() {
  if (!wndCreateCat) return;
  Show(wndCreateCat, true);
  // A new category starts from an empty name; the last one typed would make a duplicate.
  if (auto* field = FieldBelow(wndCreateCat)) field->SetText("");
  SetShownLabel("ttl_wnd_create_cat", Str(2, 6));
  SetButtonLabel(engine(), "btnCancel_txt", Str(2, 9));
  SetButtonLabel(engine(), "btnSave_txt", Str(2, 10));
  SetShownLabel("Placeholder_create_cat", Str(2, 12));
}

void UI::btnCreateCat() {
  auto* field = FieldBelow(wndCreateCat);
  // The new category has a null note list, which NoteAt takes as having no notes and With as an
  // empty list.
  ndata._Cat = With(ndata._Cat, Category{0, 0, field ? field->text() : std::string(), nullptr});
  RedrawCategories();
  Show(wndCreateCat, false);
  Save();
  Play("save1");
}

void UI::btnCloseWndCreateCat() {
  Show(wndCreateCat, false);
}

void UI::btnDeleteCat() {
  const int k = TappedIndex();
  if (!CategoryAt(k)) return;
  // Kept first: the trash holds the category on disk before the notes file is saved without it.
  if (!KeepInTrash(TrashEntry::OfCategory(*CategoryAt(k), k))) return;
  // CategoryAt has accepted k, so the list exists and is not empty, as Without needs. If the trash
  // could not keep the category, this is not reached and nothing is deleted.
  ndata._Cat = Without(*ndata._Cat, static_cast<size_t>(k));
  RedrawCategories();
  Play("click");
  Save();
}

void UI::DeleteNote() {
  RemoveNote();
}

bool UI::RemoveNote() {
  // Points into the present list, so it is used up to the trash entry and not after the list is
  // replaced below.
  const Notes* n = NoteAt(cat_index, note_index);
  if (!n) return false;
  // Kept first: the trash holds the note on disk before the notes file is saved without it.
  if (!KeepInTrash(TrashEntry::OfNote(*CategoryAt(cat_index), cat_index, *n, note_index)))
    return false;
  // Cannot be null, since NoteAt found a note in this category. The new list is set on the copy;
  // btnDeleteNote and btnDeleteNoteFromNote redraw and save after this returns.
  Category* category = EditCategory(cat_index);
  category->_Note = Without(*category->_Note, static_cast<size_t>(note_index));
  Play("click");
  return true;
}

void UI::btnDeleteNote() {
  const int k = TappedIndex();
  if (!NoteAt(cat_index, k)) return;
  // RemoveNote works on note_index, so the tapped row must be stored there first.
  note_index = k;
  if (!RemoveNote()) return;
  RedrawNotes();
  Save();
  Play("click");
}

void UI::btnDeleteNoteFromNote() {
  // When the trash refuses the note, the user stays in it with nothing changed.
  if (!RemoveNote()) return;
  state = State::notes;
  SetState();
  RedrawNotes();
  Save();
  Play("click");
}

// ---- shared steps ----

std::string UI::Str(int group, int item) const {
  return InterfaceText(L.get(), engine(), group, item);
}

void UI::SetLabel(GameObject* object, const std::string& text) {
  SetText(object, text);
}

void UI::SetShownLabel(const char* name, const std::string& text) const {
  SetText(engine(), name, text);
}

void UI::Play(const char* name) const {
  PlaySound(engine(), name);
}

void UI::Save() {
  // Without the file component, edits live in memory for this run only.
  if (!_xmldata) return;
  // This copies the pointer to the categories, not the lists, so both sides share them until the
  // next edit makes its own copy.
  _xmldata->ndata = ndata;
  _xmldata->SaveXML();
}

void UI::RedrawCategories() {
  if (!cat0 || !cat0->parent()) return;
  LoadCats(cat0, 0);
}

void UI::RedrawNotes() {
  if (!note0 || !note0->parent()) return;
  LoadCats(note0, cat_index);
}

int UI::TappedIndex() const {
  const GameObject* tapped = engine().eventSystem().currentSelectedGameObject;
  // With nothing selected the result is -1, which CategoryAt and NoteAt reject, so tap handlers
  // need no separate test.
  return tapped ? RowIndex(tapped->name()) : -1;
}

// The pointer is good until ndata._Cat is replaced, which every edit does; fetch it again after
// one.
const Category* UI::CategoryAt(int index) const {
  if (!ndata._Cat || index < 0 || static_cast<size_t>(index) >= ndata._Cat->size()) return nullptr;
  return &(*ndata._Cat)[static_cast<size_t>(index)];
}

// Replaces the category list with a copy and returns the entry in it, or null for a bad index. The
// copied categories still share their note lists, so a note must be changed through EditNote and
// not through this pointer.
Category* UI::EditCategory(int index) {
  if (!CategoryAt(index)) return nullptr;
  ndata._Cat = std::make_shared<std::vector<Category>>(*ndata._Cat);
  return &(*ndata._Cat)[static_cast<size_t>(index)];
}

Notes* UI::EditNote(int category, int index) {
  if (!NoteAt(category, index)) return nullptr;
  // The category is copied first, so the new note list hangs on the copy. Editing note 2 of
  // category 1 copies the categories and the notes of category 1; the other note lists stay
  // shared.
  Category* c = EditCategory(category);
  c->_Note = std::make_shared<std::vector<Notes>>(*c->_Note);
  return &(*c->_Note)[static_cast<size_t>(index)];
}

// Null for a category out of range, one without a note list or a note out of range, so callers
// need this one test.
const Notes* UI::NoteAt(int category, int index) const {
  const Category* c = CategoryAt(category);
  if (!c || !c->_Note || index < 0 || static_cast<size_t>(index) >= c->_Note->size())
    return nullptr;
  return &(*c->_Note)[static_cast<size_t>(index)];
}

}  // namespace vn
