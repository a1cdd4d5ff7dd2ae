// libFuzzer target: any bytes given as a long-running operation's replies (the start and the
// polls) parse or raise ReplyFormatError; a name that parses is polled at a path that stays
// below /v1/operations/.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/net/HttpClient.h"
#include "speech/RecognitionResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  try {
    const vn::OperationLongRecognizeResponse started =
        vn::ParseOperationLongRecognizeResponse(body);
    const std::string path = vn::platform::HttpClient::EscapePath(started.name);
    if (path.find_first_of("?# ") != std::string::npos) std::abort();
    if (path == ".." || path.starts_with("../") || path.find("/../") != std::string::npos ||
        path.ends_with("/.."))
      std::abort();
  } catch (const vn::ReplyFormatError&) {
  }
  try {
    const vn::OperationResponse polled = vn::ParseOperationResponse(body);
    (void)polled;
  } catch (const vn::ReplyFormatError&) {
  }
  return 0;
}
