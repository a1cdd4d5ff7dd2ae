#pragma once

#include <string>

namespace vn {

// Where the recording window hands a dictated note: the notes screen (`UI`). The window finds it
// by this interface, so the speech layer does not depend on the screen layer.
class NoteSink {
 public:
  virtual void CreateNote(const std::string& txt, const std::string& ttl) = 0;

 protected:
  ~NoteSink() = default;
};

}  // namespace vn
