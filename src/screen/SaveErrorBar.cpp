/*
 * Keeps the save error bar in line with the state of the notes component. Update reads the failure
 * and read-only reasons from xmldata, hides the bar when both are empty, and otherwise builds the
 * message and redraws only if something changed. The label helpers above it also serve the
 * question asked on closing.
 */
#include "screen/SaveErrorBar.h"

#include <array>
#include <string_view>

#include "core/Global.h"
#include "core/Lang.h"
#include "core/SceneObjects.h"
#include "notes/xmldata.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"

namespace vn {

namespace {

// Their cells in the interface catalogues, in SaveText order.
constexpr std::array<std::string_view, 7> kNames = {
    "save.not-saved", "save.retry",     "save.read-only",   "save.close-ask",
    "save.stay",      "save.elsewhere", "save.quit-anyway",
};

std::string WithReason(const std::string& text, const std::string& reason) {
  std::string out = text;
  // Replaces the first "%s" only; a label without one comes back unchanged and the reason is
  // dropped.
  if (const size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, reason);
  return out;
}

}  // namespace

const std::string& SaveLabel(int language, SaveText text) {
  return FilledLanguageTable().label(language, kNames[static_cast<size_t>(text)]);
}

std::string ClosingQuestionText(int language, const std::string& failure) {
  return SaveLabel(language, SaveText::CloseAsk) + "\n\n" +
         WithReason(SaveLabel(language, SaveText::NotSaved), failure);
}

xmldata* SaveErrorBar::Notes() {
  // The handle is kept between calls, and the scene is searched again only while it is empty.
  if (!notes_) notes_ = engine().FindObjectOfType<xmldata>();
  return notes_.get();
}

bool SaveErrorBar::shown() const {
  return bar && bar->activeSelf();
}

void SaveErrorBar::btnRetrySave() {
  if (xmldata* notes = Notes()) notes->RetrySave();
}

void SaveErrorBar::Update() {
  if (!bar) return;
  xmldata* notes = Notes();
  const std::string failure = notes ? notes->SaveFailure() : std::string();
  const std::string readOnly = notes ? notes->ReadOnlyReason() : std::string();
  if (failure.empty() && readOnly.empty()) {
    if (shown()) bar->SetActive(false);
    // Forgetting the text makes the next failure draw afresh, even with the same wording.
    shownText_.clear();
    return;
  }
  const int language = Global(engine()).LANGUAGE();
  // A read-only run cannot be helped by a retry: the bar says why instead.
  const bool retryable = readOnly.empty();
  const std::string text = retryable
                               ? WithReason(SaveLabel(language, SaveText::NotSaved), failure)
                               : WithReason(SaveLabel(language, SaveText::ReadOnly), readOnly);
  // The text contains both the translated label and the reason, so comparing it catches a change
  // in either. A bar hidden in the meantime is drawn again too.
  if (shown() && text == shownText_) return;
  bar->SetActive(true);
  SetText(bar, "txt_save_error", text);
  // The button is looked up by name on each redraw, and hidden in a read-only run.
  if (platform::GameObject* button = bar->Find("btnRetrySave")) {
    button->SetActive(retryable);
    SetText(button, "btnRetrySave_txt", SaveLabel(language, SaveText::Retry));
  }
  shownText_ = text;
}

}  // namespace vn
