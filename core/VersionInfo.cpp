#include "VersionInfo.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <memory>

namespace tessary {
namespace {

// Random access to the bytes of a file, in memory or on disk.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  [[nodiscard]] virtual std::uint64_t Size() const = 0;
  // Fills `out` from `offset`; false unless the file holds all of it.
  virtual bool Read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;

  [[nodiscard]] bool Holds(std::uint64_t offset, std::uint64_t length) const {
    return offset <= Size() && length <= Size() - offset;
  }
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  [[nodiscard]] std::uint64_t Size() const override { return bytes_.size(); }
  bool Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (!Holds(offset, out.size())) return false;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Through stdio rather than a stream: a stream sets up the C++ locale, which
// costs the tray program several hundred KiB of memory at start-up.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    if (!file_ || std::fseek(file_.get(), 0, SEEK_END) != 0) return;
    const long end = std::ftell(file_.get());
    if (end > 0) size_ = static_cast<std::uint64_t>(end);
  }
  [[nodiscard]] std::uint64_t Size() const override { return size_; }
  bool Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (!Holds(offset, out.size())) return false;
    if (out.empty()) return true;
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max()) ||
        std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0)
      return false;
    return std::fread(out.data(), 1, out.size(), file_.get()) == out.size();
  }

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::uint64_t size_ = 0;  // 0 also for anything that cannot be measured
};

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(Le16(p)) | static_cast<std::uint32_t>(Le16(p + 2)) << 16;
}

// ELF files come in either byte order.
struct Decoder {
  bool bigEndian = false;
  [[nodiscard]] std::uint16_t U16(const std::uint8_t* p) const {
    return bigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : Le16(p);
  }
  [[nodiscard]] std::uint32_t U32(const std::uint8_t* p) const {
    return bigEndian ? static_cast<std::uint32_t>(U16(p)) << 16 | U16(p + 2)
                     : static_cast<std::uint32_t>(U16(p)) | static_cast<std::uint32_t>(U16(p + 2)) << 16;
  }
  [[nodiscard]] std::uint64_t U64(const std::uint8_t* p) const {
    return bigEndian ? static_cast<std::uint64_t>(U32(p)) << 32 | U32(p + 4)
                     : static_cast<std::uint64_t>(U32(p)) | static_cast<std::uint64_t>(U32(p + 4)) << 32;
  }
};

// Reads the version information at `offset`, `declared` bytes by the file's
// own account, and keeps exactly the root node.
std::optional<std::vector<std::uint8_t>> ReadRootNode(ByteSource& src, std::uint64_t offset,
                                                      std::uint64_t declared) {
  const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(declared, kMaxVersionInfoSize));
  if (size < 6 || !src.Holds(offset, size)) return std::nullopt;
  std::vector<std::uint8_t> bytes(size);
  if (!src.Read(offset, bytes)) return std::nullopt;
  const std::size_t length = Le16(bytes.data());
  if (length < 6 || length > bytes.size()) return std::nullopt;
  bytes.resize(length);
  return bytes;
}

// ---- PE: the first RT_VERSION resource ------------------------------------

constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kHighBit = 0x80000000;

struct PeSection {
  std::uint32_t virtualAddress;
  std::uint32_t mappedSize;  // the part of the section the file holds
  std::uint32_t rawPointer;
};

class PeImage {
 public:
  explicit PeImage(ByteSource& src) : src_(src) {}

  std::optional<std::vector<std::uint8_t>> VersionInfo() {
    if (!ReadHeaders()) return std::nullopt;
    // Type 16, then the first name and the first language under it.
    std::uint32_t dir = 0;
    std::uint32_t entry = 0;
    if (!FindId(dir, kRtVersion, entry) || (entry & kHighBit) == 0) return std::nullopt;
    dir = entry & ~kHighBit;
    if (!FirstEntry(dir, entry) || (entry & kHighBit) == 0) return std::nullopt;
    dir = entry & ~kHighBit;
    if (!FirstEntry(dir, entry) || (entry & kHighBit) != 0) return std::nullopt;

    std::array<std::uint8_t, 16> data{};  // IMAGE_RESOURCE_DATA_ENTRY
    if (!ReadResource(entry, data)) return std::nullopt;
    const std::uint32_t rva = Le32(&data[0]);
    const std::uint32_t size = Le32(&data[4]);
    const std::uint32_t wanted = std::min<std::uint32_t>(size, kMaxVersionInfoSize);
    const auto offset = MapRva(rva, wanted);
    if (!offset) return std::nullopt;
    return ReadRootNode(src_, *offset, wanted);
  }

 private:
  bool ReadHeaders() {
    std::array<std::uint8_t, 64> dos{};
    if (!src_.Read(0, dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
    const std::uint64_t nt = Le32(&dos[0x3C]);

    std::array<std::uint8_t, 24> head{};  // signature and file header
    if (!src_.Read(nt, head) || head[0] != 'P' || head[1] != 'E' || head[2] != 0 || head[3] != 0)
      return false;
    const std::uint16_t sectionCount = Le16(&head[6]);
    const std::uint16_t optionalSize = Le16(&head[20]);

    std::array<std::uint8_t, 2> magic{};
    if (optionalSize < magic.size() || !src_.Read(nt + 24, magic)) return false;
    std::size_t countAt = 0;
    switch (Le16(magic.data())) {
      case 0x10B: countAt = 92; break;   // PE32
      case 0x20B: countAt = 108; break;  // PE32+
      default: return false;
    }
    // NumberOfRvaAndSizes, then the data directories; the resource one is the third.
    std::array<std::uint8_t, 4 + 3 * 8> dirs{};
    if (optionalSize < countAt + dirs.size() || !src_.Read(nt + 24 + countAt, dirs)) return false;
    if (Le32(&dirs[0]) < 3) return false;
    resourceRva_ = Le32(&dirs[4 + 2 * 8]);
    resourceSize_ = Le32(&dirs[4 + 2 * 8 + 4]);
    if (resourceRva_ == 0 || resourceSize_ == 0) return false;

    const std::uint64_t table = nt + 24 + optionalSize;
    const std::uint64_t tableSize = std::uint64_t{sectionCount} * 40;
    if (!src_.Holds(table, tableSize)) return false;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(tableSize));
    if (!src_.Read(table, raw)) return false;
    sections_.clear();
    for (std::size_t i = 0; i < sectionCount; ++i) {
      const std::uint8_t* s = &raw[i * 40];
      const std::uint32_t virtualSize = Le32(s + 8);
      const std::uint32_t rawSize = Le32(s + 16);
      const std::uint32_t mapped = virtualSize == 0 ? rawSize : std::min(virtualSize, rawSize);
      sections_.push_back({Le32(s + 12), mapped, Le32(s + 20)});
    }
    return true;
  }

  // File offset of `length` bytes at `rva`, all inside one section's file data.
  [[nodiscard]] std::optional<std::uint64_t> MapRva(std::uint64_t rva, std::uint64_t length) const {
    for (const PeSection& s : sections_) {
      if (rva < s.virtualAddress) continue;
      const std::uint64_t into = rva - s.virtualAddress;
      if (into > s.mappedSize || length > s.mappedSize - into) continue;
      return std::uint64_t{s.rawPointer} + into;
    }
    return std::nullopt;
  }

  // `out.size()` bytes at `offset` into the resource directory.
  bool ReadResource(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset > resourceSize_ || out.size() > resourceSize_ - offset) return false;
    const auto at = MapRva(std::uint64_t{resourceRva_} + offset, out.size());
    return at && src_.Read(*at, out);
  }

  // A directory's named and id entry counts.
  bool ReadDirectory(std::uint32_t dir, std::uint32_t& named, std::uint32_t& ids) {
    std::array<std::uint8_t, 16> head{};
    if (!ReadResource(dir, head)) return false;
    named = Le16(&head[12]);
    ids = Le16(&head[14]);
    return true;
  }

  // The data word of a directory's first entry, named or not.
  bool FirstEntry(std::uint32_t dir, std::uint32_t& entry) {
    std::uint32_t named = 0;
    std::uint32_t ids = 0;
    if (!ReadDirectory(dir, named, ids) || named + ids == 0) return false;
    std::array<std::uint8_t, 8> e{};
    if (!ReadResource(std::uint64_t{dir} + 16, e)) return false;
    entry = Le32(&e[4]);
    return true;
  }

  // The data word of the id entry `id`; the id entries follow the named ones.
  bool FindId(std::uint32_t dir, std::uint32_t id, std::uint32_t& entry) {
    std::uint32_t named = 0;
    std::uint32_t ids = 0;
    if (!ReadDirectory(dir, named, ids) || ids == 0) return false;
    const std::uint64_t first = std::uint64_t{dir} + 16 + std::uint64_t{named} * 8;
    if (first > resourceSize_ || std::uint64_t{ids} * 8 > resourceSize_ - first) return false;
    std::vector<std::uint8_t> entries(std::size_t{ids} * 8);
    if (!ReadResource(first, entries)) return false;
    for (std::size_t i = 0; i < ids; ++i) {
      if (Le32(&entries[i * 8]) == id) {
        entry = Le32(&entries[i * 8 + 4]);
        return true;
      }
    }
    return false;
  }

  ByteSource& src_;
  std::uint32_t resourceRva_ = 0;
  std::uint32_t resourceSize_ = 0;
  std::vector<PeSection> sections_;
};

// ---- ELF: the section named kVersionSectionName ---------------------------

constexpr std::uint32_t kShtNobits = 8;

struct ElfSection {
  std::uint32_t name = 0;
  std::uint32_t type = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

class ElfImage {
 public:
  explicit ElfImage(ByteSource& src) : src_(src) {}

  std::optional<std::vector<std::uint8_t>> VersionInfo() {
    std::array<std::uint8_t, 64> h{};
    if (!src_.Read(0, std::span(h).first(52))) return std::nullopt;
    if (h[0] != 0x7F || h[1] != 'E' || h[2] != 'L' || h[3] != 'F' || h[6] != 1) return std::nullopt;
    if (h[4] != 1 && h[4] != 2) return std::nullopt;
    if (h[5] != 1 && h[5] != 2) return std::nullopt;
    is64_ = h[4] == 2;
    d_.bigEndian = h[5] == 2;
    if (is64_) {
      if (!src_.Read(0, h)) return std::nullopt;
      tableOffset_ = d_.U64(&h[0x28]);
      entrySize_ = d_.U16(&h[0x3A]);
      count_ = d_.U16(&h[0x3C]);
      names_ = d_.U16(&h[0x3E]);
    } else {
      tableOffset_ = d_.U32(&h[0x20]);
      entrySize_ = d_.U16(&h[0x2E]);
      count_ = d_.U16(&h[0x30]);
      names_ = d_.U16(&h[0x32]);
    }
    if (tableOffset_ == 0 || count_ == 0 || entrySize_ < (is64_ ? 64u : 40u) || names_ >= count_)
      return std::nullopt;

    ElfSection strings;
    if (!ReadSection(names_, strings) || strings.type == kShtNobits ||
        !src_.Holds(strings.offset, strings.size))
      return std::nullopt;

    // Each name is compared in place: only as many bytes as the wanted name.
    std::array<std::uint8_t, kVersionSectionName.size() + 1> name{};
    for (std::uint32_t i = 0; i < count_; ++i) {
      ElfSection s;
      if (!ReadSection(i, s)) return std::nullopt;
      if (s.name > strings.size || name.size() > strings.size - s.name) continue;
      if (!src_.Read(strings.offset + s.name, name)) return std::nullopt;
      if (name.back() != 0 ||
          !std::equal(kVersionSectionName.begin(), kVersionSectionName.end(), name.begin()))
        continue;
      if (s.type == kShtNobits) return std::nullopt;
      return ReadRootNode(src_, s.offset, s.size);
    }
    return std::nullopt;
  }

 private:
  bool ReadSection(std::uint32_t index, ElfSection& s) {
    const std::uint64_t at = std::uint64_t{index} * entrySize_;
    if (tableOffset_ > std::numeric_limits<std::uint64_t>::max() - at) return false;
    std::array<std::uint8_t, 64> e{};
    const auto bytes = std::span(e).first(is64_ ? 64 : 40);
    if (!src_.Read(tableOffset_ + at, bytes)) return false;
    s.name = d_.U32(&e[0]);
    s.type = d_.U32(&e[4]);
    if (is64_) {
      s.offset = d_.U64(&e[0x18]);
      s.size = d_.U64(&e[0x20]);
    } else {
      s.offset = d_.U32(&e[0x10]);
      s.size = d_.U32(&e[0x14]);
    }
    return true;
  }

  ByteSource& src_;
  Decoder d_;
  bool is64_ = false;
  std::uint64_t tableOffset_ = 0;
  std::uint32_t entrySize_ = 0;
  std::uint32_t count_ = 0;
  std::uint32_t names_ = 0;
};

std::optional<std::vector<std::uint8_t>> Locate(ByteSource& src) {
  std::array<std::uint8_t, 4> magic{};
  if (!src.Read(0, magic)) return std::nullopt;
  if (magic[0] == 'M' && magic[1] == 'Z') return PeImage(src).VersionInfo();
  if (magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F')
    return ElfImage(src).VersionInfo();
  return std::nullopt;
}

// ---- The VS_VERSIONINFO tree ----------------------------------------------

constexpr std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Offsets into the version information; alignment counts from its start.
struct Node {
  std::size_t end = 0;
  std::size_t keyBegin = 0;
  std::size_t keyEnd = 0;  // the key's null
  std::size_t valueBegin = 0;
  std::size_t valueEnd = 0;
  std::size_t childrenBegin = 0;
  std::uint16_t type = 0;
  std::uint16_t valueLength = 0;
};

// The node at `begin`, which must end by `limit` (<= info.size()).
std::optional<Node> ParseNode(std::span<const std::uint8_t> info, std::size_t begin,
                              std::size_t limit) {
  if (begin > limit || limit - begin < 6) return std::nullopt;
  const std::size_t length = Le16(&info[begin]);
  if (length < 6 || length > limit - begin) return std::nullopt;
  Node n;
  n.end = begin + length;
  n.valueLength = Le16(&info[begin + 2]);
  n.type = Le16(&info[begin + 4]);
  n.keyBegin = begin + 6;
  std::size_t p = n.keyBegin;
  while (p + 2 <= n.end && Le16(&info[p]) != 0) p += 2;
  if (p + 2 > n.end) return std::nullopt;  // key without its null
  n.keyEnd = p;
  // Values and children may be cut short by the node's end; they never run past it.
  n.valueBegin = std::min(Align4(p + 2), n.end);
  const std::size_t bytes = n.type == 1 ? std::size_t{n.valueLength} * 2 : n.valueLength;
  n.valueEnd = std::min(n.valueBegin + bytes, n.end);
  n.childrenBegin = std::min(Align4(n.valueBegin + bytes), n.end);
  return n;
}

bool KeyEquals(std::span<const std::uint8_t> info, const Node& n, std::string_view part) {
  const std::string key = Utf16LeToUtf8(info.subspan(n.keyBegin, n.keyEnd - n.keyBegin));
  return std::equal(key.begin(), key.end(), part.begin(), part.end(), [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

std::optional<Node> FindChild(std::span<const std::uint8_t> info, const Node& parent,
                              std::string_view key) {
  std::size_t pos = parent.childrenBegin;
  while (pos < parent.end) {
    const auto child = ParseNode(info, pos, parent.end);
    if (!child) return std::nullopt;
    if (KeyEquals(info, *child, key)) return child;
    pos = Align4(child->end);  // each child is at least 6 bytes, so this moves on
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> LoadVersionInfo(const std::string& path) {
  FileSource src(path);
  return Locate(src);
}

std::optional<std::vector<std::uint8_t>> ExtractVersionInfo(std::span<const std::uint8_t> image) {
  MemorySource src(image);
  return Locate(src);
}

std::optional<VersionValue> QueryVersionValue(std::span<const std::uint8_t> info,
                                              std::string_view subBlock) {
  auto node = ParseNode(info, 0, info.size());
  while (node && !subBlock.empty()) {
    const std::size_t cut = subBlock.find('\\');
    const std::string_view part = subBlock.substr(0, cut);
    subBlock = cut == std::string_view::npos ? std::string_view() : subBlock.substr(cut + 1);
    if (!part.empty()) node = FindChild(info, *node, part);
  }
  if (!node) return std::nullopt;
  return VersionValue{info.subspan(node->valueBegin, node->valueEnd - node->valueBegin), node->type,
                      node->valueLength};
}

std::optional<std::string> QueryVersionText(std::span<const std::uint8_t> info,
                                            std::string_view subBlock) {
  const auto value = QueryVersionValue(info, subBlock);
  if (!value) return std::nullopt;
  return Utf16LeToUtf8(value->data);
}

std::optional<std::uint32_t> FirstTranslation(std::span<const std::uint8_t> info) {
  const auto value = QueryVersionValue(info, "\\VarFileInfo\\Translation");
  if (!value || value->data.size() < 4) return std::nullopt;
  return Le32(value->data.data());
}

std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  const auto put = [&out](std::uint32_t cp) {
    const auto b = [](std::uint32_t v) { return static_cast<char>(static_cast<std::uint8_t>(v)); };
    if (cp < 0x80) {
      out += b(cp);
    } else if (cp < 0x800) {
      out += b(0xC0 | cp >> 6);
      out += b(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += b(0xE0 | cp >> 12);
      out += b(0x80 | (cp >> 6 & 0x3F));
      out += b(0x80 | (cp & 0x3F));
    } else {
      out += b(0xF0 | cp >> 18);
      out += b(0x80 | (cp >> 12 & 0x3F));
      out += b(0x80 | (cp >> 6 & 0x3F));
      out += b(0x80 | (cp & 0x3F));
    }
  };
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint16_t u = Le16(&bytes[i * 2]);
    if (u == 0) break;
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
      const std::uint16_t low = Le16(&bytes[i * 2 + 2]);
      if (low >= 0xDC00 && low < 0xE000) {
        put(0x10000 + ((std::uint32_t{u} - 0xD800) << 10) + (std::uint32_t{low} - 0xDC00));
        ++i;
        continue;
      }
    }
    put(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
  }
  return out;
}

}  // namespace tessary
