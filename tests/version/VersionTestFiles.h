#pragma once
// Files for the version tests: temporary folders, the PE files the build
// made with windres and ld, version information written by the encoder, and
// small ELF files written here.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VersionInfoBuilder.h"

namespace tessary::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("tessary-version-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The PE files built from data/*.rc and the program's TessaryVersion.rc.
inline bool HavePeFixtures() {
#ifdef TESSARY_PE_FIXTURES
  return true;
#else
  return false;
#endif
}

inline std::string PeFixture(const std::string& name) {
#ifdef TESSARY_PE_FIXTURES
  return std::string(TESSARY_PE_FIXTURES) + "/" + name;
#else
  return "/nonexistent/" + name;
#endif
}

#define SKIP_WITHOUT_PE_FIXTURES()                                                     \
  if (!::tessary::test::HavePeFixtures())                                              \
  GTEST_SKIP() << "mingw-w64 windres/ld were not found when configuring; no PE files"

inline Bytes Encode(const VersionDefinition& def) {
  Bytes out(EncodedVersionInfoSize(def));
  EncodeVersionInfo(def, out);
  return out;
}

inline constexpr VersionFixedInfo kTestFixed{{1, 2, 3, 4}, {1, 2, 3, 4}, 0x3F, 0, 0x40004, 1, 0};

// Writes little- or big-endian fields.
class Emitter {
 public:
  explicit Emitter(bool bigEndian) : big_(bigEndian) {}
  Bytes bytes;

  void Put(std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (big_ ? size - 1 - i : i);
      bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }
  void PutBytes(std::span<const std::uint8_t> b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
  void AlignTo(std::size_t n) {
    while (bytes.size() % n != 0) bytes.push_back(0);
  }

 private:
  bool big_;
};

struct ElfFile {
  Bytes bytes;
  // Offsets of the fields a test may damage.
  std::size_t shoff = 0;          // e_shoff
  std::size_t sectionHeader = 0;  // header of the section holding the data
  std::size_t data = 0;           // the section's data
};

// An ELF file of sections: null, `name` holding `content`, and .shstrtab.
inline ElfFile MakeElf(bool is64, bool bigEndian, std::string_view name,
                       std::span<const std::uint8_t> content) {
  const int word = is64 ? 8 : 4;
  const std::size_t headerSize = is64 ? 64 : 52;
  const std::size_t entrySize = is64 ? 64 : 40;
  std::string strtab = std::string(1, '\0') + std::string(name) + '\0' + ".shstrtab" + '\0';

  ElfFile f;
  Emitter e(bigEndian);
  const std::uint8_t ident[16] = {0x7F, 'E', 'L', 'F', static_cast<std::uint8_t>(is64 ? 2 : 1),
                                  static_cast<std::uint8_t>(bigEndian ? 2 : 1), 1};
  e.PutBytes(ident);
  e.Put(1, 2);   // e_type: relocatable
  e.Put(62, 2);  // e_machine
  e.Put(1, 4);   // e_version
  e.Put(0, word);  // e_entry
  e.Put(0, word);  // e_phoff
  f.shoff = e.bytes.size();
  e.Put(0, word);  // e_shoff, set below
  e.Put(0, 4);     // e_flags
  e.Put(headerSize, 2);
  e.Put(0, 2);  // e_phentsize
  e.Put(0, 2);  // e_phnum
  e.Put(entrySize, 2);
  e.Put(3, 2);  // e_shnum
  e.Put(2, 2);  // e_shstrndx

  e.AlignTo(4);
  f.data = e.bytes.size();
  e.PutBytes(content);
  const std::size_t strtabAt = e.bytes.size();
  e.PutBytes(std::span(reinterpret_cast<const std::uint8_t*>(strtab.data()), strtab.size()));
  e.AlignTo(8);
  const std::size_t table = e.bytes.size();

  const auto section = [&](std::uint64_t nameAt, std::uint32_t type, std::uint64_t offset,
                           std::uint64_t size) {
    e.Put(nameAt, 4);
    e.Put(type, 4);
    e.Put(0, word);  // sh_flags
    e.Put(0, word);  // sh_addr
    e.Put(offset, word);
    e.Put(size, word);
    e.Put(0, 4);  // sh_link
    e.Put(0, 4);  // sh_info
    e.Put(1, word);  // sh_addralign
    e.Put(0, word);  // sh_entsize
  };
  section(0, 0, 0, 0);
  f.sectionHeader = e.bytes.size();
  section(1, 1, f.data, content.size());
  section(1 + name.size() + 1, 3, strtabAt, strtab.size());

  f.bytes = std::move(e.bytes);
  Emitter shoff(bigEndian);
  shoff.Put(table, word);
  std::copy(shoff.bytes.begin(), shoff.bytes.end(), f.bytes.begin() + static_cast<std::ptrdiff_t>(f.shoff));
  return f;
}

}  // namespace tessary::test
