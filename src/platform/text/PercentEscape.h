#pragma once

#include <string>

namespace vn::platform {

// Appends `byte` as "%XX" (upper-case hex), as URLs and SQLite's file URIs escape it.
void AppendPercentEscaped(std::string& out, unsigned char byte);

}  // namespace vn::platform
