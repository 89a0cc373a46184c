#include "IniFile.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "Errors.h"

namespace tessary {

namespace {
namespace fs = std::filesystem;

constexpr std::size_t kMaxValueLength = 2047;  // the read buffer of 2048 with its terminator

FileSyncFunction gFileSync = nullptr;

enum class FileState { Missing, Read, Unreadable };

struct LoadedFile {
  FileState state = FileState::Missing;
  std::string bytes;
};

LoadedFile LoadFile(const std::string& path) {
  std::error_code ec;
  const fs::file_type type = fs::status(path, ec).type();
  if (type == fs::file_type::not_found) return {FileState::Missing, {}};
  // A folder, a pipe or a file we may not look at is not a settings file we
  // can rewrite without losing what it holds.
  if (type != fs::file_type::regular) return {FileState::Unreadable, {}};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {FileState::Unreadable, {}};
  LoadedFile loaded{FileState::Read, {}};
  std::error_code sizeError;
  const std::uintmax_t expected = fs::file_size(path, sizeError);
  if (!sizeError) loaded.bytes.reserve(static_cast<std::size_t>(expected));
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) loaded.bytes.append(buffer, got);
  if (std::ferror(file) != 0) loaded = {FileState::Unreadable, {}};
  std::fclose(file);
  return loaded;
}

std::string TempSuffix() {
  static std::uint64_t counter = 0;
  const auto now = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  std::uint64_t x = now ^ (++counter * 0x9E3779B97F4A7C15ull);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string suffix = ".";
  for (int i = 0; i < 8; ++i, x >>= 4) suffix += kDigits[x & 0xF];
  return suffix + ".tmp";
}

// Writes `bytes` to a new file beside `path` and renames it over `path`, so
// the file is always either the old one or the new one, whole.
bool ReplaceFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  fs::path target = path;
  // Keep a link the user made: replace the file it points to.
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    target = fs::canonical(target, ec);
    if (ec) return false;
  }

  fs::path temp;
  std::FILE* file = nullptr;
  for (int attempt = 0; attempt < 8 && file == nullptr; ++attempt) {
    temp = target;
    temp += TempSuffix();
    file = std::fopen(temp.string().c_str(), "wbx");  // never an existing file
  }
  if (file == nullptr) return false;

  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fflush(file) == 0 && ok;
  const bool closed = std::fclose(file) == 0;
  ok = ok && closed;
  ok = ok && fs::file_size(temp, ec) == bytes.size() && !ec;
  if (ok && gFileSync != nullptr) ok = gFileSync(temp.string());
  if (ok) {
    const fs::file_status old = fs::status(target, ec);
    if (!ec && fs::exists(old)) fs::permissions(temp, old.permissions(), ec);
    fs::rename(temp, target, ec);
    ok = !ec;
  }
  if (!ok) {
    fs::remove(temp, ec);
    return false;
  }
  // The new name is in place; making the folder entry durable is a bonus,
  // its failure no reason to report the write as failed.
  if (gFileSync != nullptr) {
    const fs::path folder = target.parent_path();
    gFileSync(folder.empty() ? std::string(".") : folder.string());
  }
  return true;
}

bool CanWriteExisting(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r+b");  // opens only; changes nothing
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}
}  // namespace

void SetFileSyncFunction(FileSyncFunction sync) { gFileSync = sync; }

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

const IniDocument& TIniFile::Document() const {
  if (!document_) {
    LoadedFile loaded = LoadFile(path_);
    document_.emplace(loaded.state == FileState::Read ? std::move(loaded.bytes) : std::string());
  }
  return *document_;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  std::optional<std::string> value = Document().Find(section, key);
  if (!value) return defaultValue;
  if (value->size() > kMaxValueLength) value->resize(kMaxValueLength);
  return std::move(*value);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key,
                          int defaultValue) const {
  return ParseIniInteger(ReadString(section, key, ""), defaultValue);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  const auto fail = [this] { throw Error("Unable to write to " + path_); };
  LoadedFile loaded = LoadFile(path_);
  if (loaded.state == FileState::Unreadable) fail();
  if (loaded.state == FileState::Read && !CanWriteExisting(path_)) fail();
  const bool existed = loaded.state == FileState::Read;
  const std::string before = loaded.bytes;
  IniDocument document(std::move(loaded.bytes));
  if (!document.Set(section, key, value)) fail();
  if (!existed || document.Text() != before) {
    if (!ReplaceFile(path_, document.Text())) fail();
  }
  document_ = std::move(document);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

int ParseIniInteger(const std::string& text, int defaultValue) {
  std::string replaced;
  std::string_view s = text;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    replaced = "$" + text.substr(2);
    s = replaced;
  }
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  bool hex = false;
  if (s.starts_with('$') || s.starts_with('x') || s.starts_with('X')) {
    hex = true;
    s.remove_prefix(1);
  } else if (s.starts_with("0x") || s.starts_with("0X")) {
    hex = true;
    s.remove_prefix(2);
  }
  if (s.empty()) return defaultValue;

  const std::uint64_t base = hex ? 16 : 10;
  std::uint64_t magnitude = 0;
  for (const char c : s) {
    std::uint64_t digit = 0;
    if (c >= '0' && c <= '9') digit = static_cast<std::uint64_t>(c - '0');
    else if (hex && c >= 'a' && c <= 'f') digit = static_cast<std::uint64_t>(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F') digit = static_cast<std::uint64_t>(c - 'A' + 10);
    else return defaultValue;
    magnitude = magnitude * base + digit;
    if (magnitude > 0xFFFFFFFFull) return defaultValue;
  }

  std::int64_t result = 0;
  if (hex) {
    result = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
  } else {
    if (magnitude > (negative ? 2147483648ull : 2147483647ull)) return defaultValue;
    result = static_cast<std::int64_t>(magnitude);
  }
  if (negative) result = -result;
  // -INT_MIN wraps back to INT_MIN, as 32-bit arithmetic does.
  return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(result)));
}

}  // namespace tessary
