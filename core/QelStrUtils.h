#pragma once
// String routines of the whole-number field. Only the blank (code 32) counts
// as a space here, not tabs or other control characters.

#include <string>

namespace tessary {

[[nodiscard]] std::string TrimLeadingSpaces(const std::string& s);
[[nodiscard]] std::string TrimTrailingSpaces(const std::string& s);
[[nodiscard]] std::string TrimSpaces(const std::string& s);
// `s` with every occurrence of `c` removed; `c` is one character in UTF-8
// (several bytes for some locales' separators). An empty `c` removes nothing.
[[nodiscard]] std::string RemoveChar(const std::string& s, const std::string& c);
// n copies of c; empty when n <= 0.
[[nodiscard]] std::string RepeatChar(char c, int n);

// Number of characters (code points) of a UTF-8 text: the unit of editor
// positions and lengths.
[[nodiscard]] int Utf8Length(const std::string& s);
// Byte offset of character `index` (clamped to the end).
[[nodiscard]] std::size_t Utf8Offset(const std::string& s, int index);

}  // namespace tessary
