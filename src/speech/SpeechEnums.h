#pragma once

#include <optional>
#include <string_view>

namespace vn {

enum class AudioEncoding : int {
  ENCODING_UNSPECIFIED = 0,
  LINEAR16 = 1,
  FLAC = 2,
  MULAW = 3,
  AMR = 4,
  AMR_WB = 5,
  OGG_OPUS = 6,
  SPEEX_WITH_HEADER_BYTE = 7,
};

enum class GoogleNetworkType : int {
  SPEECH_RECOGNIZE = 0,
  SPEECH_LONGRECOGNIZE = 1,
  GET_OPERATION = 2,
};

enum class NetworkRequestStatus : int {
  DONE = 0,
  WAITING_FOR_REQUEST = 1,
  WAITING_FOR_SEND = 2,
};

// Member names as written ("LINEAR16"); parsing is exact and yields nullopt for other text.
std::string_view ToString(AudioEncoding value);
std::string_view ToString(GoogleNetworkType value);
std::string_view ToString(NetworkRequestStatus value);
std::optional<AudioEncoding> ParseAudioEncoding(std::string_view name);
std::optional<GoogleNetworkType> ParseGoogleNetworkType(std::string_view name);

}  // namespace vn
