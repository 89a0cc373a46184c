#pragma once
// Version information (a VS_VERSIONINFO tree) and where files keep it: the
// RT_VERSION resource of a Windows PE file (PE32 or PE32+), or the
// ".tessary_version" section of an ELF file. Read on any system, with the
// standard library only.
//
// Files are outside data: every offset and length is checked before use, no
// more than a bounded amount is read, and anything damaged reads as "none".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// The ELF section that carries the version information where executables
// have no version resource.
inline constexpr std::string_view kVersionSectionName = ".tessary_version";

// wLength is 16 bits, so version information never exceeds this.
inline constexpr std::size_t kMaxVersionInfoSize = 0xFFFF;

// The version information of the file at `path`, read from the file now;
// nullopt when the file is missing, unreadable, of another kind, carries none
// or is damaged. The bytes are the root node, exactly its wLength long.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> LoadVersionInfo(const std::string& path);

// The same for a file already in memory.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ExtractVersionInfo(
    std::span<const std::uint8_t> image);

struct VersionValue {
  std::span<const std::uint8_t> data;  // the value's bytes, cut at the end of its node
  std::uint16_t type = 0;              // 1: text, wValueLength counts UTF-16 units; 0: binary
  std::uint16_t valueLength = 0;       // wValueLength as stored
};

// The value of the node at `subBlock` below the root, like VerQueryValue:
// "\" is the root itself (the fixed part), "\VarFileInfo\Translation",
// "\StringFileInfo\0C0904E4\FileVersion". Keys compare without regard to
// ASCII case; empty path parts are skipped. nullopt when there is no such node.
[[nodiscard]] std::optional<VersionValue> QueryVersionValue(std::span<const std::uint8_t> info,
                                                            std::string_view subBlock);

// The text of a string entry, UTF-16LE in the file, returned as UTF-8 and cut
// at its first null. nullopt when there is no such node.
[[nodiscard]] std::optional<std::string> QueryVersionText(std::span<const std::uint8_t> info,
                                                          std::string_view subBlock);

// The first entry of "\VarFileInfo\Translation": language in the low 16 bits,
// code page in the high 16. nullopt when the array holds no whole entry.
[[nodiscard]] std::optional<std::uint32_t> FirstTranslation(std::span<const std::uint8_t> info);

// UTF-16LE to UTF-8, up to the first null unit; an odd last byte is ignored
// and an unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes);

}  // namespace tessary
