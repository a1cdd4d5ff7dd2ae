/*
 * Gives each preference a typed getter and setter over one shared store. The number properties go
 * through GetInt and SetInt, which handle a missing store in one place; the text property makes
 * the same test itself. The language getters add a range check by way of GetLanguage.
 */
#include "core/Global.h"

#include "core/Lang.h"
#include "platform/engine/Engine.h"

namespace vn {

Global::Global(const platform::Engine& engine)
    : store_(engine.services().Get<platform::PreferenceStore>()) {}

Global::Global(std::shared_ptr<platform::PreferenceStore> store) : store_(std::move(store)) {}

void Global::Install(platform::Engine& engine, std::shared_ptr<platform::PreferenceStore> store) {
  engine.services().Set<platform::PreferenceStore>(std::move(store));
}

int Global::GetInt(const char* key) const {
  return store_ ? store_->GetInt(key, 0) : 0;
}

int Global::GetLanguage(const char* key) const {
  // A number no language has (a damaged or foreign store) counts as no choice yet, which the
  // app asks for or replaces, rather than indexing past the language list.
  const int value = GetInt(key);
  return IsLanguageNumber(value) ? value : 0;
}

// Const because the store changes, not this object.
void Global::SetInt(const char* key, int value) const {
  if (store_) store_->SetInt(key, value);
}

int Global::LANGUAGE() const {
  return GetLanguage("LANGUAGE");
}
// The number is written unchecked and the range is applied on reading: 44 is stored as given, yet
// the getter returns 0 for it.
void Global::LANGUAGE(int value) const {
  SetInt("LANGUAGE", value);
}
int Global::LANGUAGE_TRUE() const {
  return GetLanguage("LANGUAGE_TRUE");
}
void Global::LANGUAGE_TRUE(int value) const {
  SetInt("LANGUAGE_TRUE", value);
}
int Global::FIRST_RUN() const {
  return GetInt("FIRST_RUN");
}
void Global::FIRST_RUN(int value) const {
  SetInt("FIRST_RUN", value);
}
int Global::snd() const {
  return GetInt("snd");
}
void Global::snd(int value) const {
  SetInt("snd", value);
}
int Global::total_request() const {
  return GetInt("total_request");
}
void Global::total_request(int value) const {
  SetInt("total_request", value);
}

std::string Global::AdsLastShowTime() const {
  return store_ ? store_->GetString("AdsLastShowTime", "") : std::string();
}

void Global::AdsLastShowTime(const std::string& value) const {
  if (store_) store_->SetString("AdsLastShowTime", value);
}

}  // namespace vn
