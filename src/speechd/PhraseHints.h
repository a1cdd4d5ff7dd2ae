#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vn::speechd {

// "0" to "999999999" in words: 21 → "twenty one".
std::string SpellNumber(std::uint64_t n);

// The request's phrase hints as grammar phrases: lower case, numbers spelled out, punctuation
// dropped. A word the dictionary lacks would make the decoder refuse the whole grammar, so it
// is left out of its phrase and named in `unknown`; a phrase left with no words is dropped,
// as are repeats.
std::vector<std::string> GrammarPhrases(const std::vector<std::string>& phrases,
                                        const std::function<bool(std::string_view)>& isKnown,
                                        std::vector<std::string>& unknown);

}  // namespace vn::speechd
