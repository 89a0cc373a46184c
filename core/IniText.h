#pragma once
// The settings file's bytes as the UTF-8 text the INI layer reads and edits,
// and that text back as bytes in the file's own encoding. Text that was not
// edited always gives back the bytes it came from.
//
// Reading:
// - A file that starts with the UTF-16LE or UTF-16BE byte-order mark is
//   UTF-16. Its text keeps the mark (as U+FEFF, which the INI text skips)
//   and any lone surrogate (in its three-byte form); an odd last byte is
//   kept aside.
// - Where the system has a code page, a file of ASCII bytes alone (an empty
//   one included) is a code page file, so that a character added to it is
//   written in the code page, or makes it UTF-16 (below), as Windows'
//   profile functions read it.
// - Any other file that is valid UTF-8, or starts with the UTF-8 mark, is
//   taken as it is. So is every file where the system has no 8-bit code
//   page: its bytes, valid or not, are kept.
// - Any other file is read in the system's code page (Windows' ANSI code
//   page). A byte the code page cannot give back exactly is held as an
//   escape: U+DC00 plus the byte, in its three-byte form.
//
// Writing back: UTF-8 as it is (where the system has a code page, a byte
// that is no UTF-8 in a file without the mark becomes U+FFFD, or the file
// would read in the code page next time); UTF-16 in its own byte order with its mark,
// a byte that is no UTF-8 becoming U+FFFD; a code page file in its code
// page with its escapes as the bytes they hold, or, when the text has a
// character that code page lacks, as UTF-16LE with its mark, which Windows'
// profile functions and editors read as Unicode, so no character is lost.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, CodePage };

// The system's 8-bit code page; the platform supplies it where there is one.
struct CodePage {
  // The bytes as UTF-8; each byte that does not map back exactly is an
  // escape (AppendEscapedByte).
  std::string (*decode)(std::string_view bytes);
  // Valid UTF-8 in the code page; nullopt when a character has no exact form.
  std::optional<std::string> (*encode)(std::string_view utf8);
};

struct FileText {
  TextEncoding encoding = TextEncoding::Utf8;
  std::string text;     // UTF-8 for the INI layer
  std::string trailer;  // the odd last byte of a UTF-16 file, kept as it is
};

[[nodiscard]] FileText DecodeFileText(std::string bytes, const CodePage* codePage);
// The bytes of `file.text` in `file.encoding`, with its trailer.
[[nodiscard]] std::string EncodeFileText(const FileText& file, const CodePage* codePage);

// An undecodable byte as text, and back.
void AppendEscapedByte(std::string& text, unsigned char byte);
[[nodiscard]] std::optional<unsigned char> EscapedByteAt(std::string_view text, std::size_t pos);

// Whether the bytes are valid UTF-8 (no surrogates, no overlong forms).
[[nodiscard]] bool IsValidUtf8(std::string_view bytes);

// How many bytes the first `characters` characters of `text` take. A
// character is a UTF-8 sequence (a surrogate's three-byte form included) or
// else a single byte, so a cut never falls inside a sequence.
[[nodiscard]] std::size_t PrefixOfCharacters(std::string_view text, std::size_t characters);

}  // namespace tessary
