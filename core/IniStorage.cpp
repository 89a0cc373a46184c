#include "IniStorage.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tessary::ini_storage {

namespace {
namespace fs = std::filesystem;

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
}  // namespace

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

bool ReplaceFile(const std::string& path, const std::string& bytes, FileSyncFunction sync) {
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
  if (ok && sync != nullptr) ok = sync(temp.string());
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
  if (sync != nullptr) {
    const fs::path folder = target.parent_path();
    sync(folder.empty() ? std::string(".") : folder.string());
  }
  return true;
}

bool CanWriteExisting(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r+b");  // opens only; changes nothing
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

bool MakeFolderFor(const std::string& path) {
  std::error_code ec;
  const fs::path folder = fs::path(path).parent_path();
  if (folder.empty() || fs::is_directory(folder, ec)) return true;
  if (folder == folder.parent_path() || !MakeFolderFor(folder.string())) return false;
  if (fs::create_directory(folder, ec)) fs::permissions(folder, fs::perms::owner_all, ec);
  return fs::is_directory(folder, ec);
}

}  // namespace tessary::ini_storage
