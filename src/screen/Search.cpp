/*
 * Finds notes by the words typed, lists the hits as rows and leads from a tapped row to its note
 * and back. Open brings the index up to date and calls Refresh, which takes words and hits from
 * the field's text; Draw then sizes the list and Fill reads each row's texts from the records. A
 * hit is a pair of positions in those records, so the index has to be synced before a query runs
 * on changed notes. OpenResult and SearchOnBack share fromResults_ and openedFrom_, which hold the
 * way back.
 */
#include "screen/Search.h"

#include <string>

#include "core/Global.h"
#include "core/SceneObjects.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Text.h"
#include "screen/ListWindow.h"
#include "screen/RowName.h"
#include "screen/SearchLabels.h"
#include "screen/UI.h"

namespace vn {

namespace {

using platform::GameObject;

}  // namespace

Search::Search() = default;
Search::~Search() = default;

UI* Search::Screen() const {
  return engine().FindObjectOfType<UI>();
}

bool Search::shown() const {
  return window && window->activeInHierarchy();
}

void Search::Update() {
  UI* ui = Screen();
  if (!ui) return;
  if (button) button->SetActive(ui->state != State::note);
  // The note was left by some other way than SearchOnBack, so a later Back must not bring up these
  // results.
  if (fromResults_ && ui->state != State::note) fromResults_ = false;
  // While a note opened from the results is on screen, the index still follows its edits below,
  // but no rows are drawn.
  if (!shown() && !fromResults_) return;
  if (labelLanguage_ != Global(engine()).LANGUAGE()) Relabel();
  // Only the notes that changed since the last frame are folded again.
  if (search_.Sync(ui->ndata) && shown()) Refresh();
}

void Search::btnSearch() {
  if (shown())
    btnCloseSearch();
  else
    Open();
}

void Search::Open() {
  UI* ui = Screen();
  if (!window || !ui) return;
  // Every state other than the notes list counts as the categories list, so Back has a list to
  // return to.
  openedFrom_ = ui->state == State::notes ? State::notes : State::categories;
  fromResults_ = false;
  window->SetActive(true);
  Relabel();
  search_.Sync(ui->ndata);
  if (field) {
    // Emptied without the change action, so the query runs once, in the Refresh below, after the
    // index is synced.
    field->SetTextWithoutNotify("");
    field->focusWanted = true;  // typing goes straight into it
  }
  Refresh();
}

void Search::btnCloseSearch() {
  // With the hits gone, Fill and OpenResult reject every row index. The field keeps its text until
  // Open empties it.
  fromResults_ = false;
  if (window) window->SetActive(false);
  hits_.clear();
  words_.clear();
}

void Search::onSearchChanged() {
  if (shown()) Refresh();
}

void Search::Relabel() {
  const int language = Global(engine()).LANGUAGE();
  // Remembered so that Update relabels an open search when the language differs from this one.
  labelLanguage_ = language;
  if (field) SetText(field->placeholder.get(), SearchLabel(language, SearchText::Placeholder));
  SetText(hint.get(), SearchLabel(language, SearchText::NoMatch));
}

void Search::Refresh() {
  const std::string query = field ? field->text() : std::string();
  words_ = SearchWords(query);
  hits_ = search_.Find(query);
  Draw();
}

void Search::Draw() {
  if (!row0 || !row0->parent()) return;
  const int count = static_cast<int>(hits_.size());
  // Made at the first draw and kept. The callback holds this object, which is fine because the
  // object owns the list.
  if (!rows_)
    rows_ = std::make_unique<ListWindow>(
        engine(), [this](GameObject& row, int index) { Fill(row, index); },
        RowParts{"Result", "Color"});
  const platform::RectTransform& layout = row0->rect();
  const RowGeometry geometry{layout.anchorMin().x, layout.anchorMax().x, layout.anchorMin().y,
                             layout.anchorMax().y - layout.anchorMin().y, 0.02f};
  // The template doubles as row 0: it is filled here for the first hit and hidden when there are
  // none.
  row0->SetActive(count > 0);
  if (count > 0) Fill(*row0, 0);
  // An empty field shows neither rows nor the hint; the hint needs words that matched nothing.
  if (hint) hint->SetActive(count == 0 && !words_.empty());
  rows_->Draw(*row0, count, geometry);
}

void Search::Fill(GameObject& row, int index) {
  UI* ui = Screen();
  if (!ui || index < 0 || static_cast<std::size_t>(index) >= hits_.size()) return;
  const SearchHit& hit = hits_[static_cast<std::size_t>(index)];
  const auto& cats = ui->ndata._Cat;
  // The positions are checked against the records as they are now. A negative one becomes a huge
  // unsigned value and fails the same test.
  if (!cats || static_cast<std::size_t>(hit.category) >= cats->size()) return;
  const Category& category = (*cats)[static_cast<std::size_t>(hit.category)];
  if (!category._Note || static_cast<std::size_t>(hit.note) >= category._Note->size()) return;
  const Notes& note = (*category._Note)[static_cast<std::size_t>(hit.note)];
  // Called before the row is named for its entry: its parts carry the template's names.
  SetText(&row, "0000Result/Text", note.shorttext.value_or(""));
  SetText(&row, "0000Result/Info", category.name.value_or(""));
  SetText(&row, "0000Result/Snippet",
          SearchSnippet(note.fulltext ? *note.fulltext : std::string_view(), words_));
  if (GameObject* swatch = row.Find("0000Color"))
    if (auto* image = swatch->GetComponent<platform::Image>())
      image->color = UI::SetColors(note.color);
}

void Search::OpenResult() {
  const GameObject* tapped = engine().eventSystem().currentSelectedGameObject;
  UI* ui = Screen();
  if (!tapped || !ui) return;
  const int index = RowIndex(tapped->name());
  if (index < 0 || static_cast<std::size_t>(index) >= hits_.size()) return;
  // A copy, so both positions hold whatever happens to hits_ during the call.
  const SearchHit hit = hits_[static_cast<std::size_t>(index)];
  ui->OpenNoteOf(hit.category, hit.note);
  // OpenNoteOf returns nothing, so the state tells whether the note opened; if not, the results
  // stay up.
  if (ui->state != State::note) return;
  // Hidden directly, since btnCloseSearch would drop the hits and the way back.
  if (window) window->SetActive(false);
  fromResults_ = true;
}

bool SearchOnBack(platform::Engine& engine) {
  Search* search = engine.FindObjectOfType<Search>();
  if (!search) return false;
  if (search->shown()) {
    search->btnCloseSearch();
    return true;
  }
  UI* ui = search->Screen();
  if (!search->fromResults_ || !ui || ui->state != State::note || !search->window) return false;
  // The list beneath is restored before the results are laid over it. The field still has its
  // text, so Refresh repeats the same query, on the notes as edited meanwhile.
  ui->state = search->openedFrom_;
  ui->SetState();
  search->fromResults_ = false;
  search->window->SetActive(true);
  search->search_.Sync(ui->ndata);
  search->Refresh();
  return true;
}

}  // namespace vn
