#pragma once

#include <string>

namespace vn {

// The label of the error window's button that sends a failed take again, in interface language
// `language`; languages without interface texts of their own get the English one.
std::string SendAgainLabel(int language);

}  // namespace vn
