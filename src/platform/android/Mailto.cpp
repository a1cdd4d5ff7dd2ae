/*
 * Builds a mail link from a subject and a body, bringing the body's line breaks to one form before
 * both texts are escaped.
 */
#include "platform/android/Mailto.h"

#include "platform/net/HttpClient.h"

namespace vn::platform {

std::string MailtoUrl(std::string_view subject, std::string_view body) {
  std::string lines;
  lines.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r' || body[i] == '\n') {
      // Skips the second half of a pair, so "a\r\nb" gets one break, not two.
      if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
      lines += "\r\n";
    } else {
      lines += body[i];
    }
  }
  return "mailto:?subject=" + HttpClient::Escape(subject) + "&body=" + HttpClient::Escape(lines);
}

}  // namespace vn::platform
