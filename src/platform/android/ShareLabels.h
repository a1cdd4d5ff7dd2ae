#pragma once

#include <string>

namespace vn::platform {

// The desktop share sheet's texts in the interface language, named afresh at every share.
struct ShareLabels {
  std::string title = "Share";
  std::string copy = "Copy";
  std::string saveAsText = "Save as text…";
  std::string email = "E-mail";
  std::string close = "Close";
  std::string saveDialogTitle = "Save the note";
  std::string textFiles = "Text files";
  // Followed by the file's path and the reason.
  std::string couldNotSave = "Could not save";
  std::string noMailProgram = "No mail program took the note.";
  bool rightToLeft = false;
};

// An engine service the app installs: the string table behind it, in the language of the moment.
class ShareLabelSource {
 public:
  virtual ~ShareLabelSource() = default;
  virtual ShareLabels Labels() const = 0;
};

}  // namespace vn::platform
