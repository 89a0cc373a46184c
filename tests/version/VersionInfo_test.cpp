// The version information format: the program's own bytes, where PE and
// ELF files keep them, the VerQueryValue-like lookup, and damaged input.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TessaryVersionData.h"
#include "VersionInfo.h"
#include "VersionTestFiles.h"

namespace tessary {
namespace {

using test::Bytes;

// The running test binary, which carries the version section.
constexpr const char* kSelf = "/proc/self/exe";

// at() makes an offset past the end throw rather than read outside the vector.
std::uint16_t Le16At(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

// The top byte is widened to 32 bits before its shift, because shifting an int-promoted byte of
// 0x80 or more by 24 would overflow int.
std::uint32_t Le32At(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16) |
         static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

// Writes the low `size` bytes of `value` little-endian; for example Poke(b, 10, 0x1234, 2) stores
// 0x34 at 10 and 0x12 at 11. at() throws on offsets past the end.
void Poke(Bytes& b, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

// The one string table that the program's version data holds.
std::optional<std::string> FileVersionOf(const Bytes& info) {
  return QueryVersionText(info, "\\StringFileInfo\\0C0904E4\\FileVersion");
}

// An empty vector stands for a missing section, so tests can assert on emptiness.
Bytes OwnInfo() {
  auto info = LoadVersionInfo(kSelf);
  return info ? *info : Bytes();
}

TEST(VersionResource, DefinitionHoldsTheProgramsEntriesInOrder) {
  const std::vector<std::pair<std::string_view, std::string_view>> expected = {
      {"CompanyName", ""},     {"FileDescription", ""},  {"FileVersion", "1.0.0.1"},
      {"InternalName", ""},    {"LegalCopyright", ""},   {"LegalTrademarks", ""},
      {"OriginalFilename", ""}, {"ProductName", ""},     {"ProductVersion", "1.0.0.0"},
      {"Comments", ""}};
  std::vector<std::pair<std::string_view, std::string_view>> actual;
  // Names and values are compared as pairs in their definition order, so a reordered entry fails
  // too.
  for (const VersionString& s : kTessaryVersionStrings) actual.emplace_back(s.name, s.value);
  EXPECT_EQ(actual, expected);
  ASSERT_EQ(std::size(kTessaryVersionTables), 1u);
  EXPECT_EQ(kTessaryVersionTables[0].key, "0C0904E4");
}

TEST(VersionResource, OwnExecutableCarriesTheFixedPartAndTranslation) {
  const Bytes info = OwnInfo();
  ASSERT_FALSE(info.empty()) << "no .tessary_version section in the test executable";

  const auto fixed = QueryVersionValue(info, "\\");
  ASSERT_TRUE(fixed);
  // 52 bytes are thirteen 32-bit fields; the eleven checked below are the first eleven.
  ASSERT_EQ(fixed->data.size(), 52u);
  const Bytes f(fixed->data.begin(), fixed->data.end());
  EXPECT_EQ(Le32At(f, 0), 0xFEEF04BDu);   // signature
  EXPECT_EQ(Le32At(f, 4), 0x00010000u);   // structure version
  EXPECT_EQ(Le32At(f, 8), 0x00010000u);   // file version 1.0
  EXPECT_EQ(Le32At(f, 12), 0x00000001u);  //              .0.1
  EXPECT_EQ(Le32At(f, 16), 0x00010000u);  // product version 1.0
  EXPECT_EQ(Le32At(f, 20), 0x00000001u);  //                 .0.1
  EXPECT_EQ(Le32At(f, 24), 0x3Fu);        // flags mask
  EXPECT_EQ(Le32At(f, 28), 0u);           // flags
  EXPECT_EQ(Le32At(f, 32), 0x00040004u);  // VOS__WINDOWS32
  EXPECT_EQ(Le32At(f, 36), 1u);           // VFT_APP
  EXPECT_EQ(Le32At(f, 40), 0u);           // subtype

  EXPECT_EQ(FirstTranslation(info), 0x04E40C09u);
  const auto translation = QueryVersionValue(info, "\\VarFileInfo\\Translation");
  ASSERT_TRUE(translation);
  // Each translation entry is 32 bits, so 4 bytes mean one entry.
  EXPECT_EQ(translation->data.size(), 4u);  // exactly one entry
  EXPECT_EQ(FileVersionOf(info), "1.0.0.1");
}

// The Linux section and the Windows resource come from one definition; the
// section must hold what windres makes of the generated .rc, byte for byte.
TEST(VersionResource, SectionMatchesWhatWindresBuildsFromTheRcFile) {
  SKIP_WITHOUT_PE_FIXTURES();
  const auto fromPe = LoadVersionInfo(test::PeFixture("tessary-x64.exe"));
  ASSERT_TRUE(fromPe);
  // Three sources must agree: the test's own section, the PE fixture's resource, and the
  // definition run through the test encoder.
  EXPECT_EQ(OwnInfo(), *fromPe);
  EXPECT_EQ(test::Encode(kTessaryVersion), *fromPe);
}

TEST(VersionQuery, FollowsVerQueryValuePaths) {
  const Bytes info = OwnInfo();
  struct Case {
    const char* path;
    // nullopt means no such node, which differs from a node present with empty text.
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"\\StringFileInfo\\0C0904E4\\FileVersion", "1.0.0.1"},
      {"\\stringfileinfo\\0c0904e4\\FILEVERSION", "1.0.0.1"},  // keys ignore case
      {"StringFileInfo\\0C0904E4\\FileVersion", "1.0.0.1"},
      {"\\StringFileInfo\\\\0C0904E4\\FileVersion\\", "1.0.0.1"},  // empty parts skipped
      {"\\StringFileInfo\\0C0904E4\\ProductVersion", "1.0.0.0"},
      {"\\StringFileInfo\\0C0904E4\\CompanyName", ""},  // present, empty
      {"\\StringFileInfo\\0C0904E4\\Missing", std::nullopt},
      {"\\StringFileInfo\\0C0904E4\\FileVersio", std::nullopt},
      {"\\StringFileInfo\\040904B0\\FileVersion", std::nullopt},
      {"\\StringFileInfo\\0C0904E4\\FileVersion\\Deeper", std::nullopt},
      {"\\FileVersion", std::nullopt},
  };
  // Keys match without regard to case, and empty path parts are skipped, as the cases show.
  for (const Case& c : cases) EXPECT_EQ(QueryVersionText(info, c.path), c.text) << c.path;
}

TEST(VersionQuery, ReturnsTextsAsUtf8) {
  // The text uses UTF-8 sequences of two, three and four bytes; the last needs a surrogate pair in
  // UTF-16.
  const std::string text = "Caf\xC3\xA9 \xE2\x80\x93 \xF0\x9D\x84\x9E";  // é, en dash, U+1D11E
  const VersionString strings[] = {{"Name", text}};
  const VersionStringTable tables[] = {{"040904B0", strings}};
  const std::uint32_t translations[] = {0x04B00409};
  const Bytes info = test::Encode({test::kTestFixed, tables, translations, true});
  EXPECT_EQ(QueryVersionText(info, "\\StringFileInfo\\040904B0\\Name"), text);

  struct Case {
    Bytes utf16;
    std::string utf8;
  };
  // Each byte vector is UTF-16LE; a lone surrogate becomes one replacement character and decoding
  // goes on after it.
  const Case cases[] = {
      {{'A', 0, 0, 0, 'B', 0}, "A"},                  // stops at the null
      {{'A', 0, 'B'}, "A"},                           // odd last byte
      {{0x00, 0xD8, 'A', 0}, "\xEF\xBF\xBD" "A"},     // high surrogate alone
      {{0x00, 0xDC}, "\xEF\xBF\xBD"},                 // low surrogate alone
      {{0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},  // U+1F600
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16LeToUtf8(c.utf16), c.utf8);
}

TEST(VersionQuery, TranslationNeedsAWholeFirstEntry) {
  const VersionString strings[] = {{"FileVersion", "1"}};
  const VersionStringTable tables[] = {{"040904B0", strings}};
  // With two entries only the first is returned.
  const std::uint32_t two[] = {0x04B00409, 0x04E40C09};
  EXPECT_EQ(FirstTranslation(test::Encode({test::kTestFixed, tables, two, true})), 0x04B00409u);
  // With no translation entries there is no result, whichever value the last encoder argument
  // takes.
  EXPECT_EQ(FirstTranslation(test::Encode({test::kTestFixed, tables, {}, true})), std::nullopt);
  EXPECT_EQ(FirstTranslation(test::Encode({test::kTestFixed, tables, {}, false})), std::nullopt);

  // Two bytes of an entry are not an entry.
  Bytes info = test::Encode({test::kTestFixed, tables, two, true});
  const auto var = QueryVersionValue(info, "\\VarFileInfo\\Translation");
  ASSERT_TRUE(var);
  // The returned value points into `info`, so subtracting the buffer start gives its offset in the
  // bytes.
  const auto at = static_cast<std::size_t>(var->data.data() - info.data());
  Poke(info, at - 32 + 2, 2, 2);  // wValueLength of the Var node, whose value starts 32 bytes in
  // A value length of 2 is shorter than one 4-byte entry.
  EXPECT_EQ(FirstTranslation(info), std::nullopt);
}

TEST(VersionQuery, DamagedTreesReadAsMissing) {
  const Bytes good = OwnInfo();
  ASSERT_FALSE(good.empty());
  // Each path is first checked on the undamaged bytes, so a failure below comes from the poke and
  // not from a wrong path.
  const auto node = [&](std::string_view path) {
    const auto v = QueryVersionValue(good, path);
    EXPECT_TRUE(v) << path;
    return v;
  };
  // Header offsets of nodes, found from where their values start.
  const auto valueAt = [&](std::string_view path) {
    return static_cast<std::size_t>(node(path)->data.data() - good.data());
  };
  // A string node's value begins 32 bytes after its header: three 16-bit fields (6 bytes), the key
  // "FileVersion" as UTF-16 with its null (24 bytes), giving 30, padded to a 4-byte boundary.
  const std::size_t fileVersionNode = valueAt("\\StringFileInfo\\0C0904E4\\FileVersion") - 32;
  // 92 is the root node's 40-byte header plus the 52-byte fixed part.
  const std::size_t stringFileInfoNode = 92;  // right after the fixed part

  struct Case {
    const char* what;
    std::size_t at;
    std::uint16_t value;
  };
  // Each case changes one 16-bit field of the good bytes; the key case writes over the null after
  // the key's 11 characters, 22 bytes past the 6-byte field area.
  const Case cases[] = {
      {"root wLength 0", 0, 0},
      {"root wLength below a header", 0, 5},
      {"root wLength past the data", 0, static_cast<std::uint16_t>(good.size() + 1)},
      {"child wLength 0", stringFileInfoNode, 0},
      {"child wLength past its parent", stringFileInfoNode, 0xFFFF},
      {"entry wLength past its table", fileVersionNode, 0xFFF0},
      {"entry key loses its null", fileVersionNode + 6 + 22, 'x'},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps each damage on its own.
    Bytes info = good;
    Poke(info, c.at, c.value, 2);
    EXPECT_EQ(FileVersionOf(info), std::nullopt) << c.what;
  }

  // A value length beyond the node is cut at the node's end.
  Bytes info = good;
  // Offset +2 is the entry's value length; 0xFFFF is cut at the node's end, so the text still
  // reads whole.
  Poke(info, fileVersionNode + 2, 0xFFFF, 2);
  EXPECT_EQ(FileVersionOf(info), "1.0.0.1");

  // Every prefix shorter than the whole data fails, down to zero bytes.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const std::span<const std::uint8_t> cut(good.data(), n);
    EXPECT_FALSE(QueryVersionValue(cut, "\\")) << n;
  }
  // Any 16-bit field overwritten with odd values: no read goes astray.
  for (std::size_t at = 0; at + 1 < good.size(); at += 2) {
    // Zero, two small values and the maximum are written at every even offset; only the absence of
    // a crash or stray read is checked.
    for (const std::uint16_t v : std::array<std::uint16_t, 4>{0x0000, 0x0006, 0x0007, 0xFFFF}) {
      Bytes damaged = good;
      Poke(damaged, at, v, 2);
      (void)FileVersionOf(damaged);
      (void)FirstTranslation(damaged);
    }
  }
}

// ---- PE files -------------------------------------------------------------

// Where the fields of a windres/ld-made PE file lie; ld puts the resource
// directory at the start of .rsrc.
struct PeLayout {
  // Offset of the NT headers, read from the DOS header's field at 0x3C.
  std::size_t nt = 0;
  // The optional header follows the 4-byte signature and the 20-byte file header.
  std::size_t optional = 0;
  // Offset of the resource entry in the optional header's data directory table.
  std::size_t resourceDirectory = 0;  // data directory entry: RVA, size
  std::size_t sectionTable = 0;
  std::size_t rsrcHeader = 0;
  // File offset of .rsrc, where ld puts the resource directory.
  std::size_t rsrc = 0;  // the resource directory in the file
  std::size_t typeEntry = 0;
  std::size_t nameDirectory = 0;
  std::size_t languageDirectory = 0;
  std::size_t dataEntry = 0;
  // File offset of the version data and, below, its size from the data entry.
  std::size_t data = 0;
  std::size_t dataSize = 0;
};

// Follows the resource tree down one entry per level; the offsets found are used as positions to
// damage.
PeLayout LayoutOf(const Bytes& pe) {
  PeLayout l;
  l.nt = Le32At(pe, 0x3C);
  l.optional = l.nt + 24;
  // Magic 0x20B marks PE32+, whose data directories begin at 112 instead of 96; the resource entry
  // is the third of the 8-byte entries, hence +16.
  const bool plus = Le16At(pe, l.optional) == 0x20B;
  l.resourceDirectory = l.optional + (plus ? 112 : 96) + 16;
  const std::size_t optionalSize = Le16At(pe, l.nt + 20);
  l.sectionTable = l.optional + optionalSize;
  const std::size_t sections = Le16At(pe, l.nt + 6);
  const std::uint32_t resourceRva = Le32At(pe, l.resourceDirectory);
  for (std::size_t i = 0; i < sections; ++i) {
    const std::size_t h = l.sectionTable + i * 40;
    // Only the first five bytes of the 8-byte name field are compared.
    if (std::memcmp(&pe.at(h), ".rsrc", 5) == 0) l.rsrcHeader = h;
  }
  EXPECT_NE(l.rsrcHeader, 0u);
  // The section must begin at the resource directory's RVA, or the offsets below would be wrong.
  EXPECT_EQ(Le32At(pe, l.rsrcHeader + 12), resourceRva);
  l.rsrc = Le32At(pe, l.rsrcHeader + 20);
  l.typeEntry = l.rsrc + 16;  // the only type: 16
  // A set high bit marks an entry that points to a subdirectory; the mask leaves its offset inside
  // .rsrc.
  l.nameDirectory = l.rsrc + (Le32At(pe, l.typeEntry + 4) & 0x7FFFFFFF);
  // The first entry follows the 16-byte directory header; its second 32-bit field is the offset.
  l.languageDirectory = l.rsrc + (Le32At(pe, l.nameDirectory + 16 + 4) & 0x7FFFFFFF);
  l.dataEntry = l.rsrc + Le32At(pe, l.languageDirectory + 16 + 4);
  // The data entry holds an RVA, so the section's RVA is taken off to get a file offset.
  l.data = l.rsrc + (Le32At(pe, l.dataEntry) - resourceRva);
  l.dataSize = Le32At(pe, l.dataEntry + 4);
  return l;
}

class PeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp skips every test of this fixture when the PE files are absent.
    SKIP_WITHOUT_PE_FIXTURES();
    good = test::ReadBytes(test::PeFixture("tessary-x64.exe"));
    ASSERT_FALSE(good.empty());
    layout = LayoutOf(good);
  }
  Bytes good;
  PeLayout layout;
};

TEST_F(PeFile, FileAndMemoryReadTheSame) {
  const auto fromFile = LoadVersionInfo(test::PeFixture("tessary-x64.exe"));
  ASSERT_TRUE(fromFile);
  EXPECT_EQ(ExtractVersionInfo(good), fromFile);
  EXPECT_EQ(fromFile->size(), layout.dataSize);
  // The extracted bytes are exactly the span that the data entry names.
  EXPECT_TRUE(std::equal(fromFile->begin(), fromFile->end(), good.begin() + static_cast<std::ptrdiff_t>(layout.data)));
}

TEST_F(PeFile, TruncatedFilesGiveNothingUntilTheDataIsWhole) {
  const std::size_t end = layout.data + layout.dataSize;
  for (std::size_t n = 0; n < good.size(); ++n) {
    const auto info = ExtractVersionInfo(std::span(good.data(), n));
    // The version data is the last part the reader needs, so every cut before its end fails and
    // every longer one reads whole.
    if (n < end) {
      EXPECT_EQ(info, std::nullopt) << n;
    } else {
      EXPECT_TRUE(info && FileVersionOf(*info) == "1.0.0.1") << n;
    }
  }
  // The same through the file reader, at the edges.
  const test::TempDir dir;
  // Zero, one byte, the DOS header's size and both sides of the data's end.
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{0x40}, end - 1, end}) {
    test::WriteBytes(dir / "cut.exe", std::span(good.data(), n));
    EXPECT_EQ(LoadVersionInfo((dir / "cut.exe").string()).has_value(), n == end) << n;
  }
}

TEST_F(PeFile, DamagedHeadersAndDirectoriesGiveNothing) {
  const PeLayout& l = layout;
  struct Case {
    const char* what;
    std::size_t at;
    std::uint64_t value;
    int size;
  };
  // Each case writes one header or directory field; the byte-early cases set a size that stops one
  // byte before the data's end within .rsrc.
  const Case cases[] = {
      {"no MZ", 0, 'X', 1},
      {"e_lfanew past the end", 0x3C, 0xFFFFFFF0, 4},
      {"e_lfanew wraps", 0x3C, 0xFFFFFFFF, 4},
      {"no PE signature", l.nt, 'X', 1},
      {"unknown optional header magic", l.optional, 0x999, 2},
      {"optional header too small", l.nt + 20, 100, 2},
      {"two data directories", l.resourceDirectory - 16 - 4, 2, 4},
      {"no resource directory", l.resourceDirectory, 0, 4},
      {"resource RVA in no section", l.resourceDirectory, 0x7FFFFFF0, 4},
      {"resource RVA at the top", l.resourceDirectory, 0xFFFFFFFF, 4},
      {"resource directory size 0", l.resourceDirectory + 4, 0, 4},
      {"resource directory size too small", l.resourceDirectory + 4, 20, 4},
      {"no sections", l.nt + 6, 0, 2},
      {"section table past the end", l.nt + 6, 0xFFFF, 2},
      {".rsrc data past the end", l.rsrcHeader + 20, 0xFFFFFF00, 4},
      {".rsrc data cut short", l.rsrcHeader + 16, 0x10, 4},
      {".rsrc data ends a byte early", l.rsrcHeader + 16, l.data + l.dataSize - l.rsrc - 1, 4},
      {".rsrc virtual size ends a byte early", l.rsrcHeader + 8, l.data + l.dataSize - l.rsrc - 1, 4},
      {"no id entries", l.rsrc + 14, 0, 2},
      {"id entries pushed out by names", l.rsrc + 12, 0xFFFF, 2},
      {"type 17 only", l.typeEntry, 17, 4},
      {"type is no directory", l.typeEntry + 4, Le32At(good, l.typeEntry + 4) & 0x7FFFFFFF, 4},
      {"type directory outside", l.typeEntry + 4, 0xFFFFFFF0, 4},
      {"name directory empty", l.nameDirectory + 14, 0, 2},
      {"name is no directory", l.nameDirectory + 16 + 4, Le32At(good, l.nameDirectory + 20) & 0x7FFFFFFF, 4},
      {"language is a directory", l.languageDirectory + 16 + 4, 0x80000000, 4},
      {"data entry outside", l.languageDirectory + 16 + 4, 0x7FFFFFF0, 4},
      {"data RVA in no section", l.dataEntry, 0x10, 4},
      {"data size past the section", l.dataEntry + 4, 0xFFFFFFFF, 4},
      {"data size below a node", l.dataEntry + 4, 4, 4},
      {"root wLength past the data size", l.data, l.dataSize + 4, 2},
  };
  for (const Case& c : cases) {
    Bytes pe = good;
    Poke(pe, c.at, c.value, c.size);
    EXPECT_FALSE(ExtractVersionInfo(pe)) << c.what;
  }
  // Every byte of the headers and resources overwritten: no read goes astray.
  const std::size_t end = std::min(good.size(), l.data + l.dataSize);
  for (std::size_t at = 0; at < end; ++at) {
    for (const std::uint8_t v : std::array<std::uint8_t, 4>{0x00, 0x7F, 0x80, 0xFF}) {
      Bytes pe = good;
      pe[at] = v;
      // When damaged bytes still extract, querying them must also stay within bounds.
      if (const auto info = ExtractVersionInfo(pe)) (void)FileVersionOf(*info);
    }
  }
}

// ---- ELF files ------------------------------------------------------------

TEST(ElfFile, SectionIsFoundInEveryClassAndByteOrder) {
  const Bytes info = OwnInfo();
  for (const bool is64 : {false, true}) {
    for (const bool big : {false, true}) {
      // The same version bytes are wrapped in 32- and 64-bit ELF files of both byte orders.
      const auto elf = test::MakeElf(is64, big, kVersionSectionName, info);
      EXPECT_EQ(ExtractVersionInfo(elf.bytes), info) << is64 << big;
      // Names one character short, one longer or empty are not found, so the name must match
      // exactly.
      for (const char* other : {".tessary_versio", ".tessary_version2", ""}) {
        EXPECT_EQ(ExtractVersionInfo(test::MakeElf(is64, big, other, info).bytes), std::nullopt)
            << is64 << big << other;
      }
    }
  }
}

TEST(ElfFile, DamagedFilesGiveNothing) {
  const Bytes info = OwnInfo();
  const auto elf = test::MakeElf(true, false, kVersionSectionName, info);
  ASSERT_EQ(ExtractVersionInfo(elf.bytes), info);
  // Offset of the version section's header in the built file.
  const std::size_t sh = elf.sectionHeader;
  struct Case {
    const char* what;
    std::size_t at;
    std::uint64_t value;
    int size;
  };
  // The offsets are ELF64 fields: 0x3A, 0x3C and 0x3E are the section header size, count and name
  // table index; in a section header 4 is the type, 0x18 the file offset and 0x20 the size.
  const Case cases[] = {
      {"class 3", 4, 3, 1},
      {"byte order 3", 5, 3, 1},
      {"version 0", 6, 0, 1},
      {"no section table", elf.shoff, 0, 8},
      {"section table past the end", elf.shoff, 0xFFFFFFFFFFFFFF00, 8},
      {"section header size too small", 0x3A, 32, 2},
      {"no sections", 0x3C, 0, 2},
      {"name table index out of range", 0x3E, 3, 2},
      {"name past the name table", sh, 0xFFFFFFFF, 4},
      {"name points into another name", sh, 2, 4},
      {"section without file data", sh + 4, 8, 4},
      {"section data past the end", sh + 0x18, 0xFFFFFFFFFFFFFFF0, 8},
      {"section below a node", sh + 0x20, 4, 8},
      {"section smaller than the node", sh + 0x20, info.size() - 1, 8},
      {"section size huge", sh + 0x20, 0xFFFFFFFFFFFFFFFF, 8},
      {"root wLength 0", elf.data, 0, 2},
  };
  for (const Case& c : cases) {
    Bytes bytes = elf.bytes;
    Poke(bytes, c.at, c.value, c.size);
    // Each damage alone must make extraction fail.
    EXPECT_FALSE(ExtractVersionInfo(bytes)) << c.what;
  }
  // The section table comes last, so every cut loses it.
  for (std::size_t n = 0; n < elf.bytes.size(); ++n)
    EXPECT_EQ(ExtractVersionInfo(std::span(elf.bytes.data(), n)), std::nullopt) << n;
}

}  // namespace
}  // namespace tessary
