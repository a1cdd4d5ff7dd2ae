#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vn {

// A text of the notes records that may be absent, read like std::optional<std::string_view>. The
// characters are immutable and shared: copying a record copies a handle, not its texts, so a
// snapshot of the records for a background save costs a few pointer copies per entry, and the
// save may read the texts while the screen goes on editing (an edit assigns a new text).
//
// A text either owns its characters or views a part of a larger buffer that it keeps alive (the
// notes file as it was read), so loading a file makes no copy of the texts in it.
class SharedString {
 public:
  SharedString() = default;
  SharedString(std::nullopt_t) {}
  SharedString(std::string text) {
    auto owned = std::make_shared<const std::string>(std::move(text));
    text_ = *owned;
    owner_ = std::move(owned);
  }
  SharedString(std::string_view text) : SharedString(std::string(text)) {}
  SharedString(const char* text) : SharedString(std::string(text)) {}
  SharedString(const std::optional<std::string>& text) {
    if (text) *this = SharedString(*text);
  }
  // `text` lies inside what `owner` keeps alive.
  SharedString(std::shared_ptr<const void> owner, std::string_view text)
      : owner_(std::move(owner)), text_(text.data() ? text : std::string_view(kEmpty, 0)) {}

  bool has_value() const { return text_.data() != nullptr; }
  explicit operator bool() const { return has_value(); }
  // Only for a present text, as with std::optional.
  std::string_view operator*() const { return text_; }
  const std::string_view* operator->() const { return &text_; }
  std::string value_or(std::string_view fallback) const {
    return std::string(has_value() ? text_ : fallback);
  }
  void reset() {
    owner_.reset();
    text_ = {};
  }

  friend bool operator==(const SharedString& a, const SharedString& b) {
    if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
    return a.text_ == b.text_;
  }
  friend bool operator==(const SharedString& a, std::nullopt_t) { return !a.has_value(); }
  friend bool operator==(const SharedString& a, std::string_view b) {
    return a.has_value() && a.text_ == b;
  }
  friend bool operator==(const SharedString& a, const std::string& b) {
    return a == std::string_view(b);
  }
  friend bool operator==(const SharedString& a, const char* b) { return a == std::string_view(b); }
  friend bool operator==(const SharedString& a, const std::optional<std::string>& b) {
    return b ? a == std::string_view(*b) : !a.has_value();
  }

 private:
  static constexpr const char* kEmpty = "";

  std::shared_ptr<const void> owner_;
  // data() is null exactly when the text is absent.
  std::string_view text_;
};

// "(absent)" or the text in quotes, for test messages.
std::ostream& operator<<(std::ostream& out, const SharedString& text);

}  // namespace vn
