/*
 * Looks the button's text up in the filled language table.
 */
#include "speech/SendAgainLabel.h"

#include "core/Lang.h"

namespace vn {

std::string SendAgainLabel(int language) {
  return FilledLanguageTable().label(language, "error.send-again");
}

}  // namespace vn
