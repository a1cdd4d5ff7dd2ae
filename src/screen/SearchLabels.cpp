#include "screen/SearchLabels.h"

#include <array>
#include <string_view>

#include "core/Lang.h"

namespace vn {

namespace {

// Their cells in the interface catalogues, in SearchText order.
constexpr std::array<std::string_view, 2> kNames = {"search.placeholder", "search.no-match"};

}  // namespace

const std::string& SearchLabel(int language, SearchText text) {
  return FilledLanguageTable().label(language, kNames[static_cast<std::size_t>(text)]);
}

}  // namespace vn
