/*
 * Blanks out a secret in a text, first as it stands and then in its percent-encoded form.
 */
#include "speech/SecretMask.h"

#include "platform/net/HttpClient.h"

namespace vn {

namespace {

void ReplaceAll(std::string& text, std::string_view what) {
  if (what.empty()) return;
  // The search goes on past the three stars; otherwise a secret of "*" would match its own mask
  // forever.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 3))
    text.replace(at, what.size(), "***");
}

}  // namespace

std::string MaskSecret(std::string text, std::string_view secret) {
  ReplaceAll(text, secret);
  ReplaceAll(text, platform::HttpClient::Escape(secret));
  return text;
}

}  // namespace vn
