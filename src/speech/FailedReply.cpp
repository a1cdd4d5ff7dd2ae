#include "speech/FailedReply.h"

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
    if (reply.error.is_object())
      if (auto it = reply.error.find("message"); it != reply.error.end() && it->is_string())
        return it->get<std::string>();
  } catch (const ReplyFormatError&) {
  }
  return {};
}

}  // namespace

std::string DescribeFailedReply(long status, std::string_view body) {
  const std::string message = ServiceMessage(body);
  const std::string shown = platform::PrintableText(message.empty() ? body : message, kLongest);
  return "HTTP " + std::to_string(status) + ": " + shown;
}

}  // namespace vn
