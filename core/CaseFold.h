#pragma once
// Letter case as Unicode's simple case folding has it, one rule for every
// platform: printer names are compared with it.

#include <string_view>

namespace tessary {

// The simple case folding of `c` (itself when it has none).
[[nodiscard]] char32_t FoldCase(char32_t c);

// Whether two UTF-8 texts are equal without regard to letter case, code point
// by code point after simple case folding. Bytes that are not part of valid
// UTF-8 compare as themselves.
[[nodiscard]] bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tessary
