#pragma once

#include <memory>
#include <string>

#include "platform/prefs/PreferenceStore.h"

namespace vn {

// The app's preference keys, one static property per key, named exactly like the key. Nothing
// is cached: every get reads the installed store and every set writes to it at once. With no
// store installed, gets give the key's default (0, or the empty text) and sets are dropped.
class Global {
 public:
  static void Install(std::shared_ptr<platform::PreferenceStore> store);
  static platform::PreferenceStore* store();

  static int LANGUAGE();
  static void LANGUAGE(int value);
  static int LANGUAGE_TRUE();
  static void LANGUAGE_TRUE(int value);
  static int FIRST_RUN();
  static void FIRST_RUN(int value);
  static int snd();
  static void snd(int value);
  static int total_request();
  static void total_request(int value);
  static std::string AdsLastShowTime();
  static void AdsLastShowTime(const std::string& value);
};

}  // namespace vn
