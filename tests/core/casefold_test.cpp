// Printer names compared without regard to letter case: Unicode's simple
// case folding of UTF-8 text, stray bytes as themselves.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CaseFold.h"

namespace tessary {
namespace {

TEST(CaseFold, EqualIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"Office", "OFFICE", true},
      {"", "", true},
      {"Lab", "Lab ", false},
      {"Lab", "", false},
      // Characters that differ from each other like a letter's two cases do.
      {"Lab@", "Lab`", false},
      {"HP[1]", "HP{1}", false},
      {"a\\b", "a|b", false},
      {"x]^_", "x}~\x7f", false},
      {"BÜRO", "Büro", true},
      {"ПРИНТЕР", "принтер", true},
      {"ΟΔΟΣ", "οδος", true},           // final sigma folds to sigma
      {"\xE2\x84\xAA" "9", "k9", true},  // KELVIN SIGN, three bytes against one
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},  // DESERET CAPITAL/SMALL LONG I
      // Simple folding only: no expansions, no language rules.
      {"Straße", "STRASSE", false},
      {"İ", "i", false},
      {"Ü", "U", false},
      // Bytes that are not UTF-8 are neither folded nor merged.
      {"B\xDCRO", "B\xFCro", false},     // Latin-1 "BÜRO"/"Büro"
      {"B\xDCRO", "B\xDCro", true},
      {"\xC3" "A", "\xC3" "a", true},    // a lead byte without its continuation
      {"\xC3", "\xE3", false},
      {"\xC1\x81", "\xC1\xA1", false},   // overlong "A" and "a"
      {"\xED\xA0\x80", "\xED\xA0\x80", true},
      {"\xC3\x9C", "\xC3\xBC", true},
      {"\xC3\x9C", "\xC3", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal) << '"' << c.a << "\" \"" << c.b << '"';
    EXPECT_EQ(EqualIgnoringCase(c.b, c.a), c.equal) << '"' << c.b << "\" \"" << c.a << '"';
  }
}

#ifdef TESSARY_CASEFOLDING_TXT
std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Every code point against Unicode's own data: the C and S mappings, and
// nothing else folded.
TEST(CaseFold, AgreesWithUnicodeData) {
  std::ifstream in(TESSARY_CASEFOLDING_TXT);
  ASSERT_TRUE(in) << TESSARY_CASEFOLDING_TXT << " is missing (Debian package unicode-data)";
  std::vector<char32_t> fold(0x110000);
  for (char32_t c = 0; c < fold.size(); ++c) fold[c] = c;
  std::size_t mappings = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line.substr(0, line.find('#')));
    std::string code, status, mapping;
    if (!std::getline(fields, code, ';') || !std::getline(fields, status, ';') ||
        !std::getline(fields, mapping, ';'))
      continue;
    if (status != " C" && status != " S") continue;
    fold.at(std::stoul(code, nullptr, 16)) = static_cast<char32_t>(std::stoul(mapping, nullptr, 16));
    ++mappings;
  }
  ASSERT_GT(mappings, 1000u);

  int wrong = 0;
  for (char32_t c = 0; c < fold.size() && wrong < 10; ++c) {
    const char32_t expected = fold[c];
    if (FoldCase(c) != expected) {
      ++wrong;
      ADD_FAILURE() << std::hex << "U+" << static_cast<std::uint32_t>(c) << " folds to U+"
                    << static_cast<std::uint32_t>(FoldCase(c)) << ", not U+"
                    << static_cast<std::uint32_t>(expected);
    }
    if (expected != c && !EqualIgnoringCase(Utf8(c), Utf8(expected))) {
      ++wrong;
      ADD_FAILURE() << std::hex << "U+" << static_cast<std::uint32_t>(c) << " in UTF-8";
    }
  }
}
#endif

}  // namespace
}  // namespace tessary
