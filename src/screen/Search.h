#pragma once

#include <memory>
#include <string>
#include <vector>

#include "notes/NoteSearch.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "screen/UI.h"

namespace vn::platform {
class Engine;
class GameObject;
class InputField;
}  // namespace vn::platform

namespace vn {

class ListWindow;

// Search across every category: the top bar's search button opens a field over a list of the
// notes holding every word typed, filtered as the user types. A row shows the note's colour,
// title, category and a line of its text around the first match; a tap opens the note in the
// screen's own note state, and Back from there comes back to the results.
//
// Rows are named as the other lists' are: the template "Result1" with its parts "0000Result"
// (the labels "Text", "Info" and "Snippet") and "0000Color"; row 3 is "0003Result1" with
// "0003Result". The folded texts are made when search first opens and follow every edit of the
// records from then on; a query only reads them.
class Search : public platform::Behaviour {
 public:
  Search();
  ~Search() override;

  // The search button: opens the search, or closes it when open.
  void btnSearch();
  void btnCloseSearch();
  // The field's change action.
  void onSearchChanged();
  // A result row's tap: opens its note.
  void OpenResult();

  // Hides the search button in the note state, and keeps the results up with edits.
  void Update() override;
  // Follows what input and the other steps change: no frame of its own.
  float NextDue() const override { return platform::kNeverDue; }

  bool shown() const;
  // The hits of the query now shown, in row order.
  const std::vector<SearchHit>& hits() const { return hits_; }

  platform::Handle<platform::GameObject> window;
  platform::Handle<platform::InputField> field;
  platform::Handle<platform::GameObject> row0;
  platform::Handle<platform::GameObject> hint;
  platform::Handle<platform::GameObject> button;

 private:
  friend bool SearchOnBack(platform::Engine& engine);

  UI* Screen() const;
  void Open();
  void Relabel();
  // Runs the field's query on the records as they are now and draws the rows.
  void Refresh();
  void Draw();
  void Fill(platform::GameObject& row, int index);

  NoteSearch search_;
  std::vector<SearchHit> hits_;
  std::vector<std::string> words_;
  std::unique_ptr<ListWindow> rows_;
  // The note shown was opened from the results; Back goes back to them.
  bool fromResults_ = false;
  // What Back from such a note returns to beneath the results.
  State openedFrom_ = State::categories;
  bool synced_ = false;
  int labelLanguage_ = -1;
};

// The Back key on the notes screen: closes the search when it is open, and from a note opened
// from the results shows the results again; true when it did (Back then does nothing more).
bool SearchOnBack(platform::Engine& engine);

}  // namespace vn
