#include "CaseFold.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace tessary {

namespace {

struct FoldRun {
  char32_t first;
  char32_t last;
  std::uint8_t stride;
  std::int32_t delta;
};

constexpr FoldRun kFoldRuns[] = {
#include "CaseFoldData.inc"
};

// A byte that starts no valid sequence stands for itself, above every code point.
constexpr char32_t kStrayByte = 0x110000;

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point at s[i] and the index after it; a stray byte on its own.
char32_t NextUnit(std::string_view s, std::size_t& i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = at(i);
  std::size_t length = 0;
  char32_t c = 0;
  // The second byte's range narrows for the leads that could start an
  // overlong form, a surrogate or a code point above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 0 || s.size() - i < length || at(i + 1) < low || at(i + 1) > high) {
    ++i;
    return lead < 0x80 ? char32_t{lead} : kStrayByte + lead;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (!Continuation(at(i + k))) {
      ++i;
      return kStrayByte + lead;
    }
    c = (c << 6) | (at(i + k) & 0x3Fu);
  }
  i += length;
  return c;
}

char32_t FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? char32_t{c} + 32 : char32_t{c};
}

}  // namespace

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return FoldAscii(static_cast<unsigned char>(c));
  // The last run that starts at or before c.
  const auto* run = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), c,
                                     [](char32_t v, const FoldRun& r) { return v < r.first; });
  if (run == std::begin(kFoldRuns)) return c;
  --run;
  if (c > run->last || (c - run->first) % char32_t{run->stride} != 0) return c;
  return static_cast<char32_t>(static_cast<std::int64_t>(c) + run->delta);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[j]);
    if (x < 0x80 && y < 0x80) {
      if (x != y && FoldAscii(x) != FoldAscii(y)) return false;
      ++i;
      ++j;
      continue;
    }
    if (FoldCase(NextUnit(a, i)) != FoldCase(NextUnit(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

}  // namespace tessary
