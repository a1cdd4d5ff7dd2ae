#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vn {

// A text of the notes records that may be absent, read like std::optional<std::string>. The
// characters are immutable and shared: copying a record copies a handle, not its texts, so a
// snapshot of the records for a background save costs a few pointer copies per entry, and the
// save may read the texts while the screen goes on editing (an edit assigns a new text).
class SharedString {
 public:
  SharedString() = default;
  SharedString(std::nullopt_t) {}
  SharedString(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  SharedString(const char* text) : SharedString(std::string(text)) {}
  SharedString(const std::optional<std::string>& text) {
    if (text) text_ = std::make_shared<const std::string>(*text);
  }
  explicit SharedString(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}

  bool has_value() const { return text_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  // Only for a present text, as with std::optional.
  const std::string& operator*() const { return *text_; }
  const std::string* operator->() const { return text_.get(); }
  std::string value_or(std::string_view fallback) const {
    return text_ ? *text_ : std::string(fallback);
  }
  void reset() { text_.reset(); }

  friend bool operator==(const SharedString& a, const SharedString& b) {
    if (!a.text_ || !b.text_) return !a.text_ && !b.text_;
    return a.text_ == b.text_ || *a.text_ == *b.text_;
  }
  friend bool operator==(const SharedString& a, std::nullopt_t) { return !a.text_; }
  friend bool operator==(const SharedString& a, const std::string& b) {
    return a.text_ && *a.text_ == b;
  }
  friend bool operator==(const SharedString& a, const char* b) {
    return a.text_ && *a.text_ == std::string_view(b);
  }
  friend bool operator==(const SharedString& a, const std::optional<std::string>& b) {
    return b ? a == *b : !a.text_;
  }

 private:
  std::shared_ptr<const std::string> text_;
};

// "(absent)" or the text in quotes, for test messages.
std::ostream& operator<<(std::ostream& out, const SharedString& text);

}  // namespace vn
