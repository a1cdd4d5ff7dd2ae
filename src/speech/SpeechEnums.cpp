/*
 * Converts the speech enums to names, and two of them back, through one table for each enum. An
 * enum value is the index of its name, so a table must list the names in the order of the values,
 * from 0 without gaps.
 */
#include "speech/SpeechEnums.h"

#include <array>

namespace vn {

namespace {

constexpr std::array<std::string_view, 8> kEncodings = {
    "ENCODING_UNSPECIFIED",  "LINEAR16", "FLAC", "MULAW", "AMR", "AMR_WB", "OGG_OPUS",
    "SPEEX_WITH_HEADER_BYTE"};
constexpr std::array<std::string_view, 3> kNetworkTypes = {"SPEECH_RECOGNIZE",
                                                           "SPEECH_LONGRECOGNIZE", "GET_OPERATION"};
constexpr std::array<std::string_view, 3> kStatuses = {"DONE", "WAITING_FOR_REQUEST",
                                                       "WAITING_FOR_SEND"};

// A value outside the table gives an empty name; a negative one turns into a huge index and fails
// the same test.
template <class E, size_t N>
std::string_view Name(const std::array<std::string_view, N>& names, E value) {
  const auto index = static_cast<size_t>(value);
  return index < N ? names[index] : std::string_view();
}

// The position found is the value: "FLAC" stands at 2 and gives AudioEncoding::FLAC.
template <class E, size_t N>
std::optional<E> Parse(const std::array<std::string_view, N>& names, std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace

std::string_view ToString(AudioEncoding value) {
  return Name(kEncodings, value);
}
std::string_view ToString(GoogleNetworkType value) {
  return Name(kNetworkTypes, value);
}
std::string_view ToString(NetworkRequestStatus value) {
  return Name(kStatuses, value);
}

std::optional<AudioEncoding> ParseAudioEncoding(std::string_view name) {
  return Parse<AudioEncoding>(kEncodings, name);
}

std::optional<GoogleNetworkType> ParseGoogleNetworkType(std::string_view name) {
  return Parse<GoogleNetworkType>(kNetworkTypes, name);
}

}  // namespace vn
