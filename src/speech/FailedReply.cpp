/*
 * Puts a failed reply into one printable line. Both functions ask ServiceMessage first and differ
 * in what they fall back on: DescribeFailedReply shows the raw body, FailureReason the status and
 * then the transport's error. Text taken from the reply or the transport passes through
 * PrintableText, cut by kLongest.
 */
#include "speech/FailedReply.h"

#include <utility>

#include "platform/net/PrintableText.h"
#include "speech/RecognitionResponse.h"

namespace vn {

namespace {

constexpr std::size_t kLongest = 1024;

// The service's {"error": {"code": 400, "message": "…", "status": "…"}}, read by the reply parser
// (it bounds nesting); empty when the body is anything else.
std::string ServiceMessage(std::string_view body) {
  try {
    const OperationResponse reply = ParseOperationResponse(body);
    // A missing "message" or one that isn't a string counts as none; asking for a string without
    // that check would throw a type error that the handler below doesn't catch.
    if (reply.error.is_object())
      if (auto it = reply.error.find("message"); it != reply.error.end() && it->is_string())
        return it->get<std::string>();
  } catch (const ReplyFormatError&) {
  }
  return {};
}

std::string_view Reason(long status) {
  static constexpr std::pair<long, std::string_view> kReasons[] = {
      {400, "Bad Request"},         {401, "Unauthorized"},          {403, "Forbidden"},
      {404, "Not Found"},           {408, "Request Timeout"},       {413, "Payload Too Large"},
      {429, "Too Many Requests"},   {500, "Internal Server Error"}, {502, "Bad Gateway"},
      {503, "Service Unavailable"}, {504, "Gateway Timeout"},
  };
  for (const auto& [code, reason] : kReasons)
    if (code == status) return reason;
  // A request can fail despite a good status, which reads "HTTP 200 (the reply could not be
  // read)".
  if (status >= 200 && status < 300) return "the reply could not be read";
  return {};
}

}  // namespace

std::string DescribeFailedReply(long status, std::string_view body) {
  const std::string message = ServiceMessage(body);
  const std::string shown = platform::PrintableText(message.empty() ? body : message, kLongest);
  return "HTTP " + std::to_string(status) + ": " + shown;
}

std::string FailureReason(long status, std::string_view body, std::string_view error) {
  if (std::string message = ServiceMessage(body); !message.empty())
    return platform::PrintableText(message, kLongest);
  // Any status outranks the transport's error. One without a known reason, such as 418, gives just
  // "HTTP 418".
  if (status != 0) {
    const std::string_view reason = Reason(status);
    return "HTTP " + std::to_string(status) +
           (reason.empty() ? std::string() : " (" + std::string(reason) + ")");
  }
  if (!error.empty()) return platform::PrintableText(error, kLongest);
  return "no reply came";
}

std::string FailureReason(const FailedReply& reply) {
  return FailureReason(reply.status, reply.body, reply.error);
}

}  // namespace vn
