#pragma once
// A stand-in for the system's code page, for files that are not UTF-8:
// Latin-1 without 0x81 and 0x8D, which stay unassigned as in Windows-1252
// and so come back as escaped bytes.

#include <optional>
#include <string>
#include <string_view>

#include "IniText.h"

namespace tessary::fake {

inline std::string DecodeLatin(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x81 || b == 0x8D) {
      AppendEscapedByte(text, b);
    } else if (b < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (b >> 6));
      text += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return text;
}

inline std::optional<std::string> EncodeLatin(std::string_view utf8) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      bytes += utf8[i];
    } else if ((b == 0xC2 || b == 0xC3) && i + 1 < utf8.size()) {
      const auto c = static_cast<unsigned char>(((b & 0x03) << 6) | (utf8[++i] & 0x3F));
      if (c == 0x81 || c == 0x8D) return std::nullopt;
      bytes += static_cast<char>(c);
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

inline constexpr CodePage kLatin{&DecodeLatin, &EncodeLatin};

}  // namespace tessary::fake
