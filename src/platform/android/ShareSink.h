#pragma once

#include <string>
#include <vector>

#include "platform/Result.h"

namespace vn::platform {

// Plain text offered to the user's other programs.
struct SharedText {
  std::string subject;
  std::string text;
  bool operator==(const SharedText&) const = default;
};

// Where the desktop activity sends a share: the window's share sheet, a configured command, or
// (headless) a record that scripts read back.
class ShareSink {
 public:
  virtual ~ShareSink() = default;
  // A failure when the text cannot be handed on.
  virtual Result Share(const SharedText& shared) = 0;
};

// Keeps every share for the script command `shares`.
class ShareRecorder : public ShareSink {
 public:
  Result Share(const SharedText& shared) override {
    shares_.push_back(shared);
    return {};
  }
  // The shares since the previous call.
  std::vector<SharedText> TakeNew() {
    std::vector<SharedText> taken(shares_.begin() + static_cast<long>(taken_), shares_.end());
    taken_ = shares_.size();
    return taken;
  }

 private:
  std::vector<SharedText> shares_;
  size_t taken_ = 0;
};

}  // namespace vn::platform
