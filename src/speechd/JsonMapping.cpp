/*
 * Rewrites a parsed recognize request into one fixed spelling, so that later code meets lowerCamel
 * field names, enum values as names, integers as JSON numbers and no null fields. The constant
 * tables say which fields each message may have and of what kind. Canonical walks an object
 * against its table and hands each value to Element, which checks it and calls Canonical again for
 * a nested message. The path travels down with the calls, so an error names the exact spot. The
 * first mismatch throws InvalidArgument, and no partial result is returned.
 */
#include "speechd/JsonMapping.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "speechd/ApiError.h"

namespace vn::speechd {

namespace {

using nlohmann::json;

struct EnumType {
  const char* fullName;  // as the service names it in messages
  std::vector<std::pair<const char*, int>> values;
};

// Opaque is an object passed through as it came: nothing inside it is checked, renamed or stripped
// of nulls.
enum class Kind { String, Int, UInt, Bool, Float, Enum, Message, Opaque };

struct MessageType;

// Element follows `enumType` for Kind::Enum and `message` for Kind::Message without a null test,
// so an entry of either kind must set its pointer. For a repeated field, `kind` describes one
// element of the list.
struct Field {
  const char* name;  // lowerCamel
  Kind kind;
  bool repeated = false;
  const EnumType* enumType = nullptr;
  const MessageType* message = nullptr;
};

struct MessageType {
  std::vector<Field> fields;
};

// Requests may give either side of a pair: 1 and "LINEAR16" both come out as "LINEAR16".
const EnumType kAudioEncoding{
    "type.googleapis.com/google.cloud.speech.v1.RecognitionConfig.AudioEncoding",
    {{"ENCODING_UNSPECIFIED", 0},
     {"LINEAR16", 1},
     {"FLAC", 2},
     {"MULAW", 3},
     {"AMR", 4},
     {"AMR_WB", 5},
     {"OGG_OPUS", 6},
     {"SPEEX_WITH_HEADER_BYTE", 7},
     {"MP3", 8},
     {"WEBM_OPUS", 9}}};
const EnumType kInteractionType{
    "type.googleapis.com/google.cloud.speech.v1.RecognitionMetadata.InteractionType",
    {{"INTERACTION_TYPE_UNSPECIFIED", 0},
     {"DISCUSSION", 1},
     {"PRESENTATION", 2},
     {"PHONE_CALL", 3},
     {"VOICEMAIL", 4},
     {"PROFESSIONALLY_PRODUCED", 5},
     {"VOICE_SEARCH", 6},
     {"VOICE_COMMAND", 7},
     {"DICTATION", 8}}};
const EnumType kMicrophoneDistance{
    "type.googleapis.com/google.cloud.speech.v1.RecognitionMetadata.MicrophoneDistance",
    {{"MICROPHONE_DISTANCE_UNSPECIFIED", 0}, {"NEARFIELD", 1}, {"MIDFIELD", 2}, {"FARFIELD", 3}}};
const EnumType kOriginalMediaType{
    "type.googleapis.com/google.cloud.speech.v1.RecognitionMetadata.OriginalMediaType",
    {{"ORIGINAL_MEDIA_TYPE_UNSPECIFIED", 0}, {"AUDIO", 1}, {"VIDEO", 2}}};
const EnumType kRecordingDeviceType{
    "type.googleapis.com/google.cloud.speech.v1.RecognitionMetadata.RecordingDeviceType",
    {{"RECORDING_DEVICE_TYPE_UNSPECIFIED", 0},
     {"SMARTPHONE", 1},
     {"PC", 2},
     {"PHONE_LINE", 3},
     {"VEHICLE", 4},
     {"OTHER_OUTDOOR_DEVICE", 5},
     {"OTHER_INDOOR_DEVICE", 6}}};

const MessageType kSpeechContext{{
    {"phrases", Kind::String, true},
    {"boost", Kind::Float},
}};
const MessageType kDiarizationConfig{{
    {"enableSpeakerDiarization", Kind::Bool},
    {"minSpeakerCount", Kind::Int},
    {"maxSpeakerCount", Kind::Int},
    {"speakerTag", Kind::Int},
}};
const MessageType kMetadata{{
    {"interactionType", Kind::Enum, false, &kInteractionType},
    {"industryNaicsCodeOfAudio", Kind::UInt},
    {"microphoneDistance", Kind::Enum, false, &kMicrophoneDistance},
    {"originalMediaType", Kind::Enum, false, &kOriginalMediaType},
    {"recordingDeviceType", Kind::Enum, false, &kRecordingDeviceType},
    {"recordingDeviceName", Kind::String},
    {"originalMimeType", Kind::String},
    {"audioTopic", Kind::String},
}};
const MessageType kConfig{{
    {"encoding", Kind::Enum, false, &kAudioEncoding},
    {"sampleRateHertz", Kind::Int},
    {"audioChannelCount", Kind::Int},
    {"enableSeparateRecognitionPerChannel", Kind::Bool},
    {"languageCode", Kind::String},
    {"alternativeLanguageCodes", Kind::String, true},
    {"maxAlternatives", Kind::Int},
    {"profanityFilter", Kind::Bool},
    {"adaptation", Kind::Opaque},
    {"transcriptNormalization", Kind::Opaque},
    {"speechContexts", Kind::Message, true, nullptr, &kSpeechContext},
    {"enableWordTimeOffsets", Kind::Bool},
    {"enableWordConfidence", Kind::Bool},
    {"enableAutomaticPunctuation", Kind::Bool},
    {"enableSpokenPunctuation", Kind::Bool},
    {"enableSpokenEmojis", Kind::Bool},
    {"diarizationConfig", Kind::Message, false, nullptr, &kDiarizationConfig},
    {"metadata", Kind::Message, false, nullptr, &kMetadata},
    {"model", Kind::String},
    {"useEnhanced", Kind::Bool},
}};
const MessageType kAudio{{
    {"content", Kind::String},
    {"uri", Kind::String},
}};
const MessageType kRecognize{{
    {"config", Kind::Message, false, nullptr, &kConfig},
    {"audio", Kind::Message, false, nullptr, &kAudio},
}};
// Differs from kRecognize only in `outputConfig`, which a plain recognize request therefore gets
// refused as an unknown name.
const MessageType kLongRunningRecognize{{
    {"config", Kind::Message, false, nullptr, &kConfig},
    {"audio", Kind::Message, false, nullptr, &kAudio},
    {"outputConfig", Kind::Opaque},
}};

// "sampleRateHertz" becomes "sample_rate_hertz": each ASCII capital turns into an underscore and
// its small letter.
std::string SnakeCase(std::string_view camel) {
  std::string out;
  for (char c : camel) {
    if (c >= 'A' && c <= 'Z') {
      out += '_';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

// A value fit to quote back in a message: short, on one line.
std::string Shown(const json& value) {
  // Without an indent dump() writes no line breaks and escapes those inside strings. The result is
  // at most 43 bytes.
  std::string text = value.dump();
  if (text.size() > 40) text = text.substr(0, 40) + "...";
  return text;
}

const char* TypeName(Kind kind) {
  switch (kind) {
    case Kind::String:
      return "TYPE_STRING";
    case Kind::Int:
      return "TYPE_INT32";
    case Kind::UInt:
      return "TYPE_UINT32";
    case Kind::Bool:
      return "TYPE_BOOL";
    case Kind::Float:
      return "TYPE_FLOAT";
    case Kind::Enum:
      return "TYPE_ENUM";
    case Kind::Message:
    case Kind::Opaque:
      return "TYPE_MESSAGE";
  }
  return "TYPE_MESSAGE";
}

// Being noreturn, it can end a branch or a switch case with no return after it. A bad rate gives:
// Invalid value at 'config.sample_rate_hertz' (TYPE_INT32), "abc".
[[noreturn]] void Invalid(const std::string& path, Kind kind, const json& value) {
  throw InvalidArgument("Invalid value at '" + path + "' (" + TypeName(kind) + "), " +
                        Shown(value));
}

// Declared ahead because Element and Canonical call each other.
json Canonical(const json& object, const MessageType& type, const std::string& path);

// An integer given as a number, an integral float or a decimal string, within the type's range.
json Integer(const json& value, const Field& field, const std::string& path) {
  // Both ranges fit in long long, so one check serves signed and unsigned fields.
  const long long low = field.kind == Kind::UInt ? 0 : INT32_MIN;
  const long long high = field.kind == Kind::UInt ? UINT32_MAX : INT32_MAX;
  long long n = 0;
  if (value.is_number_integer()) {
    // Must come before the conversion: 18446744073709551615 would turn into -1 and then pass the
    // range check of an Int field.
    if (value.is_number_unsigned() && value.get<unsigned long long>() > INT64_MAX)
      Invalid(path, field.kind, value);
    n = value.get<long long>();
  } else if (value.is_number_float()) {
    const double d = value.get<double>();
    // The range is tested before the cast, since casting a double that the integer type cannot
    // hold is undefined. 16000.0 is taken as 16000, while 16000.5 is refused.
    if (!std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(low) ||
        d > static_cast<double>(high))
      Invalid(path, field.kind, value);
    n = static_cast<long long>(d);
  } else if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    size_t used = 0;
    try {
      n = std::stoll(text, &used, 10);
    } catch (const std::exception&) {
      Invalid(path, field.kind, value);
    }
    // stoll stops quietly at the first character it cannot use: for "16000Hz" it reads 5 of 7, so
    // the counts differ. It would also accept a leading space or plus sign, hence the tests for
    // those.
    if (used != text.size() || text.empty() || text[0] == '+' || text[0] == ' ')
      Invalid(path, field.kind, value);
  } else {
    Invalid(path, field.kind, value);
  }
  if (n < low || n > high) Invalid(path, field.kind, value);
  return n;
}

// Handles a single value, never a repeated field's whole list. No kind accepts null, so a null
// inside a list is an error, unlike a null field.
json Element(const json& value, const Field& field, const std::string& path) {
  switch (field.kind) {
    case Kind::String:
      if (!value.is_string()) Invalid(path, field.kind, value);
      return value;
    case Kind::Bool:
      if (!value.is_boolean()) Invalid(path, field.kind, value);
      return value;
    case Kind::Int:
    case Kind::UInt:
      return Integer(value, field, path);
    case Kind::Float:
      if (value.is_number()) return value;
      if (value.is_string()) {
        const std::string& t = value.get_ref<const std::string&>();
        // JSON has no number for these three, so they stay strings, and whoever reads a Float
        // field must expect that.
        if (t == "NaN" || t == "Infinity" || t == "-Infinity") return value;
        try {
          size_t used = 0;
          const double d = std::stod(t, &used);
          // Text with a tail, such as "1.5x" (3 of 4 characters read), and text that stod rejects
          // both go on to Invalid below.
          if (used == t.size()) return d;
        } catch (const std::exception&) {
        }
      }
      Invalid(path, field.kind, value);
    case Kind::Enum:
      for (const auto& [name, number] : field.enumType->values) {
        if ((value.is_string() && value.get_ref<const std::string&>() == name) ||
            (value.is_number_integer() && value.get<long long>() == number))
          return name;
      }
      throw InvalidArgument("Invalid value at '" + path + "' (" + field.enumType->fullName + "), " +
                            Shown(value));
    case Kind::Message:
      if (!value.is_object()) Invalid(path, field.kind, value);
      return Canonical(value, *field.message, path);
    case Kind::Opaque:
      if (!value.is_object()) Invalid(path, field.kind, value);
      return value;
  }
  Invalid(path, field.kind, value);
}

json Canonical(const json& object, const MessageType& type, const std::string& path) {
  json out = json::object();
  const std::string at = path.empty() ? "" : " at '" + path + "'";
  for (const auto& [key, value] : object.items()) {
    const Field* field = nullptr;
    for (const Field& f : type.fields)
      if (key == f.name || key == SnakeCase(f.name)) field = &f;
    if (!field)
      throw InvalidArgument("Invalid JSON payload received. Unknown name \"" + key.substr(0, 60) +
                            "\"" + at + ": Cannot find field.");
    // Catches both spellings of one field in the same object, "languageCode" beside
    // "language_code", since both land on the same entry.
    if (out.contains(field->name))
      throw InvalidArgument("Invalid JSON payload received. Duplicate field \"" + key + "\"" + at +
                            ".");
    if (value.is_null()) {
      out[field->name] = nullptr;  // only so that a second spelling is still seen as a duplicate
      continue;
    }
    // Paths use the snake_case spelling whichever one the request used, as in
    // config.speech_contexts[0].phrases[1].
    const std::string where = (path.empty() ? "" : path + ".") + SnakeCase(field->name);
    if (field->repeated) {
      // A lone value is not wrapped into a list; an empty array stays an empty array.
      if (!value.is_array()) Invalid(where, field->kind, value);
      json list = json::array();
      for (size_t i = 0; i < value.size(); ++i)
        list.push_back(Element(value[i], *field, where + "[" + std::to_string(i) + "]"));
      out[field->name] = std::move(list);
    } else {
      out[field->name] = Element(value, *field, where);
    }
  }
  // Drops the null markers, so a field sent as null looks the same as one left out. erase()
  // returns the next position, so the loop must not step again after it.
  for (auto it = out.begin(); it != out.end();) it = it->is_null() ? out.erase(it) : std::next(it);
  return out;
}

}  // namespace

// Expects `request` to be a JSON object. Absent fields stay absent: no default is filled in and no
// field is required here, so the caller has to check for those it needs.
json CanonicalRecognizeRequest(const json& request, bool longRunning) {
  return Canonical(request, longRunning ? kLongRunningRecognize : kRecognize, "");
}

}  // namespace vn::speechd
