#pragma once

#include <memory>
#include <string>

#include "platform/prefs/PreferenceStore.h"

namespace vn {

namespace platform {
class Engine;
}

// The app's preference keys, one property per key, named exactly like the key, over the
// preference store among an engine's services (installed at start-up, replaceable in tests).
// Nothing is cached: every get reads the store and every set writes to it at once. With no store
// installed, gets give the key's default (0, or the empty text) and sets are dropped. Make one
// where it is used: it holds the store that was installed when it was made.
class Global {
 public:
  explicit Global(const platform::Engine& engine);
  explicit Global(std::shared_ptr<platform::PreferenceStore> store);

  // Puts `store` among the engine's services, where every Global made afterwards finds it.
  static void Install(platform::Engine& engine, std::shared_ptr<platform::PreferenceStore> store);

  platform::PreferenceStore* store() const { return store_.get(); }

  // The language keys read 0 (not chosen) for a stored number outside 0..43.
  int LANGUAGE() const;
  void LANGUAGE(int value) const;
  int LANGUAGE_TRUE() const;
  void LANGUAGE_TRUE(int value) const;
  int FIRST_RUN() const;
  void FIRST_RUN(int value) const;
  int snd() const;
  void snd(int value) const;
  int total_request() const;
  void total_request(int value) const;
  std::string AdsLastShowTime() const;
  void AdsLastShowTime(const std::string& value) const;

 private:
  int GetInt(const char* key) const;
  int GetLanguage(const char* key) const;
  void SetInt(const char* key, int value) const;

  std::shared_ptr<platform::PreferenceStore> store_;
};

}  // namespace vn
