#pragma once
// Writes a VS_VERSIONINFO tree, byte for byte as GNU windres lays it out in a
// PE resource: every node is wLength, wValueLength, wType, a null-terminated
// UTF-16LE key, padding to a 4-byte boundary, the value, then its children,
// each starting on a 4-byte boundary. A node's wLength stops at its last
// byte, so the padding after a last child belongs to nobody.
//
// constexpr, so the program's own bytes are built by the compiler; tests use
// the same code at run time to write deliberately odd version information.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace tessary {

struct VersionFixedInfo {
  std::array<std::uint16_t, 4> fileVersion;
  std::array<std::uint16_t, 4> productVersion;
  std::uint32_t fileFlagsMask;
  std::uint32_t fileFlags;
  std::uint32_t fileOS;
  std::uint32_t fileType;
  std::uint32_t fileSubtype;
};

// Name and value in UTF-8.
struct VersionString {
  std::string_view name;
  std::string_view value;
};

struct VersionStringTable {
  std::string_view key;  // "0C0904E4": language then code page, in hex
  std::span<const VersionString> strings;
};

struct VersionDefinition {
  VersionFixedInfo fixed;
  std::span<const VersionStringTable> tables;
  // Each entry is language | code page << 16, as the "Translation" value holds it.
  std::span<const std::uint32_t> translations;
  // Without it the "VarFileInfo" block is left out, translations and all.
  bool varFileInfo;
};

inline constexpr std::uint32_t kVersionSignature = 0xFEEF04BD;
inline constexpr std::uint32_t kVersionStructVersion = 0x00010000;
inline constexpr std::uint16_t kVersionFixedInfoSize = 52;

namespace version_builder_detail {

// Counts bytes when out is null, so the size can be known before writing.
class Writer {
 public:
  constexpr explicit Writer(std::uint8_t* out) : out_(out) {}
  [[nodiscard]] constexpr std::size_t Pos() const { return pos_; }

  constexpr void Byte(std::uint8_t b) {
    if (out_ != nullptr) out_[pos_] = b;
    ++pos_;
  }
  constexpr void U16(std::uint16_t v) {
    Byte(static_cast<std::uint8_t>(v & 0xFF));
    Byte(static_cast<std::uint8_t>(v >> 8));
  }
  constexpr void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v & 0xFFFF));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  constexpr void Align() {
    while (pos_ % 4 != 0) Byte(0);
  }
  constexpr void PatchU16(std::size_t at, std::uint16_t v) {
    if (out_ == nullptr) return;
    out_[at] = static_cast<std::uint8_t>(v & 0xFF);
    out_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }

  // UTF-8 in, UTF-16LE out with a null terminator; returns the units written.
  // A malformed sequence becomes U+FFFD.
  constexpr std::size_t Text(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
      const auto b = static_cast<std::uint8_t>(utf8[i]);
      std::uint32_t cp = 0xFFFD;
      std::size_t len = 1;
      if (b < 0x80) {
        cp = b;
      } else if (b >= 0xC2 && b < 0xF5) {
        len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        std::uint32_t v = b & (0x3Fu >> (len - 1));
        bool ok = i + len <= utf8.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
          const auto c = static_cast<std::uint8_t>(utf8[i + k]);
          ok = (c & 0xC0) == 0x80;
          v = (v << 6) | (c & 0x3Fu);
        }
        const std::uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (ok && v >= least && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
          cp = v;
        } else {
          len = 1;
        }
      }
      i += len;
      if (cp >= 0x10000) {
        U16(static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        U16(static_cast<std::uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        units += 2;
      } else {
        U16(static_cast<std::uint16_t>(cp));
        ++units;
      }
    }
    U16(0);
    return units + 1;
  }

 private:
  std::uint8_t* out_;
  std::size_t pos_ = 0;
};

// Writes the header and key of a node that starts here; returns its start.
constexpr std::size_t BeginNode(Writer& w, std::string_view key, std::uint16_t valueLength,
                                std::uint16_t type) {
  w.Align();
  const std::size_t start = w.Pos();
  w.U16(0);  // wLength, known once the node is written
  w.U16(valueLength);
  w.U16(type);
  w.Text(key);
  w.Align();
  return start;
}

constexpr void EndNode(Writer& w, std::size_t start) {
  const std::size_t length = w.Pos() - start;
  if (length > 0xFFFF) throw std::length_error("version information exceeds 64 KiB");
  w.PatchU16(start, static_cast<std::uint16_t>(length));
}

constexpr std::uint16_t TextUnits(std::string_view utf8) {
  Writer counter(nullptr);
  const std::size_t units = counter.Text(utf8);
  if (units > 0xFFFF) throw std::length_error("version text too long");
  return static_cast<std::uint16_t>(units);
}

constexpr void Write(Writer& w, const VersionDefinition& def) {
  const std::size_t root = BeginNode(w, "VS_VERSION_INFO", kVersionFixedInfoSize, 0);
  const VersionFixedInfo& f = def.fixed;
  w.U32(kVersionSignature);
  w.U32(kVersionStructVersion);
  w.U32(static_cast<std::uint32_t>(f.fileVersion[0]) << 16 | f.fileVersion[1]);
  w.U32(static_cast<std::uint32_t>(f.fileVersion[2]) << 16 | f.fileVersion[3]);
  w.U32(static_cast<std::uint32_t>(f.productVersion[0]) << 16 | f.productVersion[1]);
  w.U32(static_cast<std::uint32_t>(f.productVersion[2]) << 16 | f.productVersion[3]);
  w.U32(f.fileFlagsMask);
  w.U32(f.fileFlags);
  w.U32(f.fileOS);
  w.U32(f.fileType);
  w.U32(f.fileSubtype);
  w.U32(0);  // file date, never set
  w.U32(0);

  if (!def.tables.empty()) {
    const std::size_t info = BeginNode(w, "StringFileInfo", 0, 1);
    for (const VersionStringTable& table : def.tables) {
      const std::size_t node = BeginNode(w, table.key, 0, 1);
      for (const VersionString& s : table.strings) {
        const std::size_t entry = BeginNode(w, s.name, TextUnits(s.value), 1);
        w.Text(s.value);
        EndNode(w, entry);
      }
      EndNode(w, node);
    }
    EndNode(w, info);
  }

  if (def.varFileInfo) {
    const std::size_t info = BeginNode(w, "VarFileInfo", 0, 1);
    const std::size_t bytes = def.translations.size() * 4;
    if (bytes > 0xFFFF) throw std::length_error("too many translations");
    const std::size_t var = BeginNode(w, "Translation", static_cast<std::uint16_t>(bytes), 0);
    for (const std::uint32_t t : def.translations) {
      w.U16(static_cast<std::uint16_t>(t & 0xFFFF));
      w.U16(static_cast<std::uint16_t>(t >> 16));
    }
    EndNode(w, var);
    EndNode(w, info);
  }
  EndNode(w, root);
}

}  // namespace version_builder_detail

// Size in bytes of the encoded version information (the root's wLength).
constexpr std::size_t EncodedVersionInfoSize(const VersionDefinition& def) {
  version_builder_detail::Writer counter(nullptr);
  version_builder_detail::Write(counter, def);
  return counter.Pos();
}

// Writes the version information into out, which holds exactly
// EncodedVersionInfoSize(def) bytes.
constexpr void EncodeVersionInfo(const VersionDefinition& def, std::span<std::uint8_t> out) {
  if (out.size() != EncodedVersionInfoSize(def)) throw std::length_error("wrong buffer size");
  version_builder_detail::Writer writer(out.data());
  version_builder_detail::Write(writer, def);
}

template <std::size_t N>
constexpr std::array<std::uint8_t, N> EncodeVersionInfo(const VersionDefinition& def) {
  std::array<std::uint8_t, N> out{};
  EncodeVersionInfo(def, out);
  return out;
}

}  // namespace tessary
