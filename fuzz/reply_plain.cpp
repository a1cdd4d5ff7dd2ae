// libFuzzer target: any bytes given as a recognition reply parse or raise ReplyFormatError, and
// the failure line made of them holds no control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "speech/FailedReply.h"
#include "speech/RecognitionResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  try {
    const vn::RecognitionResponse reply = vn::ParseRecognitionResponse(body);
    for (const auto& result : reply.results)
      for (const auto& alternative : result.alternatives)
        if (alternative.transcript.size() > size) std::abort();
  } catch (const vn::ReplyFormatError&) {
  }
  for (char c : vn::DescribeFailedReply(400, body))
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') std::abort();
  return 0;
}
