#pragma once

#include <string>

#include "speech/LanguageCode.h"
#include "speech/SpeechEnums.h"

namespace vn {

// One recognition configuration of the speech client.
struct Config {
  std::string name;
  int sampleRate = 16000;  // microphone and clip rate, sent as sampleRateHertz
  bool isEnabledProfanityFilter = false;
  bool isEnabledWordTimeOffsets = false;
  int maxAlternatives = 1;
  AudioEncoding audioEncoding = AudioEncoding::LINEAR16;
  LanguageCode defaultLanguage = LanguageCode::en_GB;
  GoogleNetworkType recognitionType = GoogleNetworkType::SPEECH_RECOGNIZE;
  double voiceDetectionThreshold = 0.02;
  bool useVolumeMultiplier = false;
  float audioVolumeMultiplier = 1.0f;
  bool enabledAndroidCertificateCheck = false;          // send the two app-identity headers
  std::string keySignature;                             // "X-Android-Cert"
  std::string packageName = "com.companyname.appname";  // "X-Android-Package"
};

}  // namespace vn
