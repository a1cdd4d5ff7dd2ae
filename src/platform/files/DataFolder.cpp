#include "platform/files/DataFolder.h"

namespace vn::platform {

DataFolder::DataFolder(std::filesystem::path root) : root_(std::move(root)) {
  std::filesystem::create_directories(root_);
}

}  // namespace vn::platform
