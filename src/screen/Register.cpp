/*
 * Binds the screen behaviours to string names in a BehaviourRegistry. Each type gets one entry,
 * and the chained calls attach its data members as fields and its handler methods as actions. The
 * bindings are member pointers, so every class must be fully defined here, which is why all their
 * headers are included.
 */
#include "screen/Register.h"

#include <nlohmann/json.hpp>

#include "platform/engine/BehaviourRegistry.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Text.h"
#include "screen/ExportImport.h"
#include "screen/SaveErrorBar.h"
#include "screen/Search.h"
#include "screen/TrashWindow.h"
#include "screen/UI.h"
#include "screen/UndoBar.h"

namespace vn {

// Each string is a literal separate from the member beside it. Renaming a member in C++ leaves its
// registered name as it was, and whatever refers to that name depends on it staying the same.
void RegisterScreenBehaviours(platform::BehaviourRegistry& registry) {
  // Several names here differ by little, such as btnDeleteNote, btnDeleteNoteFromNote and
  // DeleteNote, and each is bound to a method of its own. The compiler does not compare a string
  // with its member, so check both halves of a pair when adding or moving one.
  registry.Add<UI>("UI")
      .Field("top", &UI::top)
      .Field("settings", &UI::settings)
      .Field("catlist", &UI::catlist)
      .Field("noteslist", &UI::noteslist)
      .Field("note", &UI::note)
      .Field("cat0", &UI::cat0)
      .Field("note0", &UI::note0)
      .Field("onenote", &UI::onenote)
      .Field("CatPar", &UI::CatPar)
      .Field("NotePar", &UI::NotePar)
      .Field("wndEdit", &UI::wndEdit)
      .Field("wndCreateCat", &UI::wndCreateCat)
      .Field("wndExit", &UI::wndExit)
      .Field("catHint", &UI::catHint)
      .Field("noteHint", &UI::noteHint)
      .Field("tmp_note", &UI::tmp_note)
      .Action("ChangeLng", &UI::ChangeLng)
      .Action("SetState", &UI::SetState)
      .Action("OpenCat", &UI::OpenCat)
      .Action("OpenNote", &UI::OpenNote)
      .Action("OpenCats", &UI::OpenCats)
      .Action("onNoteChanged", &UI::onNoteChanged)
      .Action("btnChangeColor", &UI::btnChangeColor)
      .Action("btnEditName", &UI::btnEditName)
      .Action("btnSaveEdit", &UI::btnSaveEdit)
      .Action("btnCloseWndEdit", &UI::btnCloseWndEdit)
      .Action("btnShowCreateCat", &UI::btnShowCreateCat)
      .Action("btnCreateCat", &UI::btnCreateCat)
      .Action("btnCloseWndCreateCat", &UI::btnCloseWndCreateCat)
      .Action("btnDeleteCat", &UI::btnDeleteCat)
      .Action("btnDeleteNote", &UI::btnDeleteNote)
      .Action("btnDeleteNoteFromNote", &UI::btnDeleteNoteFromNote)
      .Action("DeleteNote", &UI::DeleteNote)
      .Action("btnSetting", &UI::btnSetting)
      .Action("btnCloseSetttings", &UI::btnCloseSetttings)
      .Action("CloseWndSuccess", &UI::CloseWndSuccess)
      .Action("CloseWndError", &UI::CloseWndError)
      .Action("btnAgain", &UI::btnAgain)
      .Action("btnSend", &UI::btnSend)
      .Action("btnSendFromRecord", &UI::btnSendFromRecord)
      .Action("ClsExit", &UI::ClsExit)
      .Action("btnExit", &UI::btnExit);
  registry.Add<UndoBar>("UndoBar").Field("bar", &UndoBar::bar).Action("btnUndo", &UndoBar::btnUndo);
  // The retry button is not a field: SaveErrorBar::Update finds it below `bar` by the object name
  // "btnRetrySave", which is spelled like the action but is a separate use of the text.
  registry.Add<SaveErrorBar>("SaveErrorBar")
      .Field("bar", &SaveErrorBar::bar)
      .Action("btnRetrySave", &SaveErrorBar::btnRetrySave);
  // Names such as "window", "row0" and "button" come back in the TrashWindow entry; each is bound
  // to the member of its own type.
  registry.Add<Search>("Search")
      .Field("window", &Search::window)
      .Field("field", &Search::field)
      .Field("row0", &Search::row0)
      .Field("hint", &Search::hint)
      .Field("button", &Search::button)
      .Action("btnSearch", &Search::btnSearch)
      .Action("btnCloseSearch", &Search::btnCloseSearch)
      .Action("onSearchChanged", &Search::onSearchChanged)
      .Action("OpenResult", &Search::OpenResult);
  // Only the public handles are bound; labelLanguage_ is private and keeps its starting value of
  // -1 until the first relabelling.
  registry.Add<ExportImport>("ExportImport")
      .Field("exportButton", &ExportImport::exportButton)
      .Field("importButton", &ExportImport::importButton)
      .Field("status", &ExportImport::status)
      .Action("btnExport", &ExportImport::btnExport)
      .Action("btnImport", &ExportImport::btnImport);
  registry.Add<TrashWindow>("TrashWindow")
      .Field("window", &TrashWindow::window)
      .Field("row0", &TrashWindow::row0)
      .Field("ask", &TrashWindow::ask)
      .Field("button", &TrashWindow::button)
      .Action("btnTrash", &TrashWindow::btnTrash)
      .Action("btnCloseTrash", &TrashWindow::btnCloseTrash)
      .Action("Restore", &TrashWindow::Restore)
      .Action("Purge", &TrashWindow::Purge)
      .Action("btnEmptyTrash", &TrashWindow::btnEmptyTrash)
      .Action("btnEmptyTrashYes", &TrashWindow::btnEmptyTrashYes)
      .Action("btnEmptyTrashNo", &TrashWindow::btnEmptyTrashNo);
}

}  // namespace vn
