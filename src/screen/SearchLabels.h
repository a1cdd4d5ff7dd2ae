#pragma once

#include <string>

namespace vn {

// The texts of the search field and its results, in the 18 translated interface languages;
// every other language shows the English ones.
enum class SearchText {
  Placeholder,
  NoMatch,
};

const std::string& SearchLabel(int language, SearchText text);

}  // namespace vn
