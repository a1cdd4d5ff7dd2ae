/*
 * Builds the JSON reply for a recognized clip, along with the text forms of durations and
 * timestamps. The alternatives keep the order they arrive in, and optional fields appear only when
 * there is something to put in them.
 */
#include "speechd/Replies.h"

#include <cmath>
#include <cstdio>

#include "platform/text/UtcTime.h"

namespace vn::speechd {

std::string Duration(double seconds) {
  // Rounding to whole milliseconds comes first, so 1.9996 carries over to "2s", while 1.25 gives
  // "1.250s".
  const long long millis = std::llround(seconds * 1000.0);
  char text[48];
  if (millis % 1000 == 0)
    std::snprintf(text, sizeof text, "%llds", millis / 1000);
  else
    std::snprintf(text, sizeof text, "%lld.%03llds", millis / 1000, millis % 1000);
  return text;
}

std::string Timestamp(std::chrono::system_clock::time_point at) {
  return platform::FormatUtc(at);
}

nlohmann::json RecognizeReply(const Recognition& recognition, const RecognizeJob& job) {
  nlohmann::json reply = nlohmann::json::object();
  // When nothing was heard, "results" is left out and the billed time is the only field.
  if (!recognition.alternatives.empty()) {
    nlohmann::json alternatives = nlohmann::json::array();
    for (const Alternative& a : recognition.alternatives) {
      nlohmann::json entry{{"transcript", a.transcript}};
      // Keeps four decimals: 0.876543 becomes 0.8765.
      if (a.confidence) entry["confidence"] = std::round(*a.confidence * 1e4) / 1e4;
      if (!a.words.empty()) {
        nlohmann::json words = nlohmann::json::array();
        for (const WordTiming& w : a.words)
          words.push_back(
              {{"startTime", Duration(w.start)}, {"endTime", Duration(w.end)}, {"word", w.word}});
        entry["words"] = std::move(words);
      }
      alternatives.push_back(std::move(entry));
    }
    std::string language = job.languageCode;
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A single result covers the whole clip, so its end time is the clip's length, not the end of
    // the last word.
    reply["results"] = nlohmann::json::array({{{"alternatives", std::move(alternatives)},
                                               {"resultEndTime", Duration(job.seconds)},
                                               {"languageCode", language}}});
  }
  // Billed time is rounded up to a whole second: 2.1 s gives "3s".
  reply["totalBilledTime"] = Duration(std::ceil(job.seconds));
  return reply;
}

}  // namespace vn::speechd
