#include "core/Global.h"

namespace vn {

namespace {

std::shared_ptr<platform::PreferenceStore>& Installed() {
  static std::shared_ptr<platform::PreferenceStore> store;
  return store;
}

int GetInt(const char* key) {
  auto* store = Installed().get();
  return store ? store->GetInt(key, 0) : 0;
}

void SetInt(const char* key, int value) {
  if (auto* store = Installed().get()) store->SetInt(key, value);
}

}  // namespace

void Global::Install(std::shared_ptr<platform::PreferenceStore> store) {
  Installed() = std::move(store);
}

platform::PreferenceStore* Global::store() {
  return Installed().get();
}

int Global::LANGUAGE() {
  return GetInt("LANGUAGE");
}
void Global::LANGUAGE(int value) {
  SetInt("LANGUAGE", value);
}
int Global::LANGUAGE_TRUE() {
  return GetInt("LANGUAGE_TRUE");
}
void Global::LANGUAGE_TRUE(int value) {
  SetInt("LANGUAGE_TRUE", value);
}
int Global::FIRST_RUN() {
  return GetInt("FIRST_RUN");
}
void Global::FIRST_RUN(int value) {
  SetInt("FIRST_RUN", value);
}
int Global::snd() {
  return GetInt("snd");
}
void Global::snd(int value) {
  SetInt("snd", value);
}
int Global::total_request() {
  return GetInt("total_request");
}
void Global::total_request(int value) {
  SetInt("total_request", value);
}

std::string Global::AdsLastShowTime() {
  auto* store = Installed().get();
  return store ? store->GetString("AdsLastShowTime", "") : std::string();
}

void Global::AdsLastShowTime(const std::string& value) {
  if (auto* store = Installed().get()) store->SetString("AdsLastShowTime", value);
}

}  // namespace vn
