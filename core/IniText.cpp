#include "IniText.h"

#include <algorithm>
#include <cstdint>

namespace tessary {

namespace {
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr char32_t kReplacement = 0xFFFD;

unsigned char Byte(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// The UTF-8 sequence at `pos`: its length and code point, or 0 when there is
// none. A surrogate's three-byte form counts only with `surrogates`.
std::size_t SequenceAt(std::string_view s, std::size_t pos, char32_t& cp, bool surrogates) {
  const unsigned char b0 = Byte(s, pos);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t length = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) length = 2, min = 0x80, cp = b0 & 0x1Fu;
  else if (b0 >= 0xE0 && b0 <= 0xEF) length = 3, min = 0x800, cp = b0 & 0x0Fu;
  else if (b0 >= 0xF0 && b0 <= 0xF4) length = 4, min = 0x10000, cp = b0 & 0x07u;
  else return 0;
  if (pos + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = Byte(s, pos + i);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF && !surrogates) return 0;
  return length;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsHigh(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

FileText DecodeUtf16(std::string bytes, bool bigEndian) {
  FileText file{bigEndian ? TextEncoding::Utf16BE : TextEncoding::Utf16LE, {}, {}};
  const std::size_t units = bytes.size() / 2;
  if (bytes.size() % 2 != 0) file.trailer = bytes.substr(bytes.size() - 1);
  const auto unit = [&](std::size_t i) -> char32_t {
    const char32_t a = Byte(bytes, 2 * i), b = Byte(bytes, 2 * i + 1);
    return bigEndian ? (a << 8) | b : (b << 8) | a;
  };
  file.text.reserve(bytes.size());
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = unit(i);
    if (IsHigh(u) && i + 1 < units && IsLow(unit(i + 1))) {
      AppendUtf8(file.text, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else {
      AppendUtf8(file.text, u);  // a lone surrogate keeps its three-byte form
    }
  }
  return file;
}

std::string EncodeUtf16(std::string_view text, bool bigEndian) {
  std::string out;
  out.reserve(text.size() * 2);
  const auto put = [&](char32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    const std::size_t length = SequenceAt(text, pos, cp, true);
    if (length == 0) {
      put(kReplacement);
      ++pos;
      continue;
    }
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
    pos += length;
  }
  return out;
}

// Each byte that is no UTF-8 as U+FFFD.
std::string ReplaceInvalid(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  char32_t cp = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = SequenceAt(text, pos, cp, false);
    if (length == 0) {
      AppendUtf8(out, kReplacement);
      ++pos;
    } else {
      out.append(text.substr(pos, length));
      pos += length;
    }
  }
  return out;
}

// The code page's bytes: escapes give back their byte, runs of UTF-8 go
// through the code page; nullopt when anything else is in the way.
std::optional<std::string> EncodeCodePage(std::string_view text, const CodePage& codePage) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (const auto byte = EscapedByteAt(text, pos)) {
      out += static_cast<char>(*byte);
      pos += 3;
      continue;
    }
    std::size_t end = pos;
    char32_t cp = 0;
    while (end < text.size() && !EscapedByteAt(text, end)) {
      const std::size_t length = SequenceAt(text, end, cp, false);
      if (length == 0) return std::nullopt;
      end += length;
    }
    const auto run = codePage.encode(text.substr(pos, end - pos));
    if (!run) return std::nullopt;
    out += *run;
    pos = end;
  }
  return out;
}
}  // namespace

void AppendEscapedByte(std::string& text, unsigned char byte) { AppendUtf8(text, 0xDC00u + byte); }

std::optional<unsigned char> EscapedByteAt(std::string_view text, std::size_t pos) {
  if (pos + 3 > text.size() || Byte(text, pos) != 0xED) return std::nullopt;
  const unsigned char b1 = Byte(text, pos + 1), b2 = Byte(text, pos + 2);
  if (b1 < 0xB0 || b1 > 0xB3 || (b2 & 0xC0) != 0x80) return std::nullopt;
  return static_cast<unsigned char>(((b1 & 0x03) << 6) | (b2 & 0x3F));
}

bool IsValidUtf8(std::string_view bytes) {
  char32_t cp = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t length = SequenceAt(bytes, pos, cp, false);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::size_t PrefixOfCharacters(std::string_view text, std::size_t characters) {
  std::size_t pos = 0;
  char32_t cp = 0;
  for (std::size_t n = 0; n < characters && pos < text.size(); ++n) {
    const std::size_t length = SequenceAt(text, pos, cp, true);
    pos += length == 0 ? 1 : length;
  }
  return pos;
}

FileText DecodeFileText(std::string bytes, const CodePage* codePage) {
  if (bytes.size() >= 2 && Byte(bytes, 0) == 0xFF && Byte(bytes, 1) == 0xFE)
    return DecodeUtf16(std::move(bytes), false);
  if (bytes.size() >= 2 && Byte(bytes, 0) == 0xFE && Byte(bytes, 1) == 0xFF)
    return DecodeUtf16(std::move(bytes), true);
  // An ASCII file (an empty or new one included) is the code page's: a
  // character added later is then written as the profile functions read it.
  if (codePage != nullptr &&
      std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return {TextEncoding::CodePage, std::move(bytes), {}};
  if (codePage == nullptr || std::string_view(bytes).starts_with(kUtf8Mark) || IsValidUtf8(bytes))
    return {TextEncoding::Utf8, std::move(bytes), {}};
  return {TextEncoding::CodePage, codePage->decode(bytes), {}};
}

std::string EncodeFileText(const FileText& file, const CodePage* codePage) {
  switch (file.encoding) {
    case TextEncoding::Utf8:
      // Where a file that is not UTF-8 is read in the code page, a byte that
      // is no UTF-8 would change how the whole file reads next time.
      if (codePage != nullptr && !file.text.starts_with(kUtf8Mark) && !IsValidUtf8(file.text))
        return ReplaceInvalid(file.text);
      return file.text;
    case TextEncoding::Utf16LE: return EncodeUtf16(file.text, false) + file.trailer;
    case TextEncoding::Utf16BE: return EncodeUtf16(file.text, true) + file.trailer;
    case TextEncoding::CodePage:
      if (codePage != nullptr)
        if (auto bytes = EncodeCodePage(file.text, *codePage)) return std::move(*bytes);
      // A character the code page lacks: the whole file becomes Unicode.
      return EncodeUtf16(std::string(kUtf8Mark) + file.text, false);
  }
  return file.text;
}

}  // namespace tessary
