#include "screen/UI.h"

namespace vn {

void UI::onStart() {}

}  // namespace vn
