// The settings file on Windows: UTF-8 paths opened as UTF-16, so any folder
// name works, and replaced with ReplaceFile, which keeps the file's
// attributes and security. Compiled into the core library (see core/CMakeLists.txt).
#include "IniStorage.h"

#include <windows.h>
// Our ReplaceFile, not the W/A macro of the API it calls.
#undef ReplaceFile

#include <algorithm>
#include <cstdint>


namespace tessary::ini_storage {

namespace {
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (Valid()) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  [[nodiscard]] bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  [[nodiscard]] HANDLE Get() const { return handle_; }
  bool Close() {
    const bool closed = CloseHandle(handle_) != FALSE;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// UTF-8 to UTF-16 and back, kept here since the core library links nothing of the platform's.
std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  std::string text(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
  return text;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring TempSuffix() {
  static std::uint64_t counter = 0;
  std::uint64_t x = GetTickCount64() ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^
                    (++counter * 0x9E3779B97F4A7C15ull);
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring suffix = L".";
  for (int i = 0; i < 8; ++i, x >>= 4) suffix += kDigits[x & 0xF];
  return suffix + L".tmp";
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}
}  // namespace

LoadedFile LoadFile(const std::string& path) {
  const std::wstring name = Widen(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return {missing ? FileState::Missing : FileState::Unreadable, {}};
  }
  // A folder or a device is not a settings file we can rewrite without loss.
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return {FileState::Unreadable, {}};
  FileHandle file(CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return {FileState::Unreadable, {}};
  LoadedFile loaded{FileState::Read, {}};
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.Get(), &size)) loaded.bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) return {FileState::Unreadable, {}};
    if (got == 0) break;
    loaded.bytes.append(buffer, got);
  }
  return loaded;
}

bool CanWriteExisting(const std::string& path) {
  const FileHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
  return file.Valid();
}

bool ReplaceFile(const std::string& path, const std::string& bytes, FileSyncFunction sync) {
  const std::wstring target = Widen(path);
  std::wstring temp;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 8 && created == INVALID_HANDLE_VALUE; ++attempt) {
    temp = target + TempSuffix();
    created = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,  // never an existing file
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  FileHandle file(created);
  if (!file.Valid()) return false;

  bool ok = WriteAll(file.Get(), bytes) && FlushFileBuffers(file.Get());
  ok = file.Close() && ok;
  if (ok && sync != nullptr) ok = sync(Narrow(temp));
  if (ok) {
    // ReplaceFileW keeps the old file's attributes and security; a first
    // write has nothing to replace.
    const bool exists = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    ok = exists ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != FALSE
                : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
  }
  if (!ok) {
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

namespace {
bool MakeFolder(const std::wstring& folder) {
  if (folder.empty()) return true;
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const auto sep = folder.find_last_of(L"\\/");
  if (sep != std::wstring::npos && !MakeFolder(folder.substr(0, sep))) return false;
  return CreateDirectoryW(folder.c_str(), nullptr) != FALSE || GetLastError() == ERROR_ALREADY_EXISTS;
}
}  // namespace

// The user's folders under %APPDATA% carry their owner's rights already.
bool MakeFolderFor(const std::string& path) {
  const std::wstring file = Widen(path);
  const auto sep = file.find_last_of(L"\\/");
  return sep == std::wstring::npos || MakeFolder(file.substr(0, sep));
}

}  // namespace tessary::ini_storage
