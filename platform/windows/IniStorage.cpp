// The settings file on Windows: UTF-8 paths opened as UTF-16, so any folder
// name works; a file that is not UTF-8 read in the ANSI code page. The new
// file is renamed over the old one through its own handle, so the name holds
// the old file or the new one at every moment, and the new file cannot be
// taken by anyone else until then. Where the system refuses that, the file
// is written in place as the profile functions write it (see ReplaceFile).
// Compiled into the core library (see core/CMakeLists.txt).
#include "IniStorage.h"

#include <windows.h>
// Our ReplaceFile, not the W/A macro of the API.
#undef ReplaceFile

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>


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

constexpr std::size_t kSuffixDigits = 8;

std::wstring TempSuffix() {
  static std::uint64_t counter = 0;
  std::uint64_t x = GetTickCount64() ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^
                    (++counter * 0x9E3779B97F4A7C15ull);
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring suffix = L".";
  for (std::size_t i = 0; i < kSuffixDigits; ++i, x >>= 4) suffix += kDigits[x & 0xF];
  return suffix + L".tmp";
}

// "<name>.<8 hex digits>.tmp": the only names this program gives new files.
bool IsTempName(std::wstring_view entry, std::wstring_view name) {
  if (entry.size() != name.size() + 1 + kSuffixDigits + 4 ||
      CompareStringOrdinal(entry.data(), static_cast<int>(name.size()), name.data(),
                           static_cast<int>(name.size()), TRUE) != CSTR_EQUAL)
    return false;
  entry.remove_prefix(name.size());
  if (entry.front() != L'.' || !entry.ends_with(L".tmp")) return false;
  for (const wchar_t c : entry.substr(1, kSuffixDigits))
    if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
  return true;
}

// Removes new files left by writers that died before renaming them. A live
// writer keeps its file open without delete sharing, so deleting it fails.
void RemoveLeftovers(const std::wstring& target) {
  const std::size_t slash = target.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
  const std::wstring name = target.substr(folder.size());
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((target + L".*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> leftovers;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsTempName(found.cFileName, name))
      leftovers.push_back(folder + found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  for (const std::wstring& leftover : leftovers) DeleteFileW(leftover.c_str());
}

// Renames the open file over `path`, replacing it in one step.
bool RenameOver(HANDLE file, const std::wstring& path) {
  std::wstring target(MAX_PATH, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(target.size()), target.data(), nullptr);
  if (length >= target.size()) {
    target.resize(length);
    length = GetFullPathNameW(path.c_str(), length, target.data(), nullptr);
  }
  if (length == 0 || length >= target.size()) return false;
  target.resize(length);
  const std::size_t nameBytes = target.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, target.data(), nameBytes);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) !=
         FALSE;
}

void DeleteOpenFile(HANDLE file) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = TRUE;
  SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof info);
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
  // A read-only file stays as it is, even where the system would let a
  // rename replace it (Wine as root does).
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  const FileHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
  return file.Valid();
}

namespace {
// The full path in its extended form (\\?\), which no MAX_PATH limit cuts:
// the new file's name is longer than the settings file's own.
std::wstring ExtendedPath(const std::wstring& path) {
  if (path.starts_with(L"\\\\?\\")) return path;
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  if (full.starts_with(L"\\\\.\\")) return path;  // a device: left as it is
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

struct LinkTarget {
  std::wstring path;   // the file a symbolic link names, or the path itself
  bool hardLinked = false;  // one of several names of one file
};

// What a write of `path` must change: the file a link points to, in place
// when the file has more names than this one, since a replacement would
// take this name away from the others.
LinkTarget ResolveLinks(const std::wstring& path) {
  LinkTarget target{path, false};
  FileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.Valid()) return target;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file.Get(), &info)) target.hardLinked = info.nNumberOfLinks > 1;
  // The name the file has where it is: a link, or a folder link on the
  // way, resolved.
  std::wstring final(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file.Get(), final.data(), static_cast<DWORD>(final.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length >= final.size()) {
    final.resize(length + 1);
    length = GetFinalPathNameByHandleW(file.Get(), final.data(), static_cast<DWORD>(final.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  if (length > 0 && length < final.size()) target.path = final.substr(0, length);
  return target;
}

// The failures of a replacement that writing in place may get past: the
// file held open by another program (scanners, indexers, sync clients),
// a folder that lets the file be written but no file be made, a name too
// long for the new file. Anything else (a full disk) fails the write, the
// old file untouched.
bool InPlaceMayHelp(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_PATH_NOT_FOUND:
      return true;
    default:
      return false;
  }
}

// The new file beside `target`, renamed over it; the error of the step
// that failed, or ERROR_SUCCESS. `made` tells whether the new file was made.
DWORD ReplaceAtomically(const std::wstring& target, const std::string& bytes, FileSyncFunction sync,
                        bool& made) {
  made = false;
  RemoveLeftovers(target);
  // The old file's hidden, system and indexing attributes carry over.
  const DWORD old = GetFileAttributesW(target.c_str());
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD attributes = old != INVALID_FILE_ATTRIBUTES && (old & kKept) != 0
                               ? old & kKept
                               : FILE_ATTRIBUTE_NORMAL;
  std::wstring temp;
  HANDLE created = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 8 && created == INVALID_HANDLE_VALUE; ++attempt) {
    temp = target + TempSuffix();
    // Readable by others meanwhile, but neither writable nor deletable.
    created = CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                          CREATE_NEW, attributes, nullptr);  // never an existing file
    if (created == INVALID_HANDLE_VALUE) error = GetLastError();
    if (error != ERROR_FILE_EXISTS) break;
  }
  FileHandle file(created);
  if (!file.Valid()) return error;
  made = true;

  bool ok = WriteAll(file.Get(), bytes) && FlushFileBuffers(file.Get());
  if (!ok) error = GetLastError();
  if (ok && sync != nullptr && !sync(Narrow(temp))) ok = false, error = ERROR_WRITE_FAULT;
  if (ok && !RenameOver(file.Get(), target)) ok = false, error = GetLastError();
  if (!ok) DeleteOpenFile(file.Get());
  if (!file.Close() && ok) return GetLastError();
  return ok ? ERROR_SUCCESS : (error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : error);
}

// As the profile functions write: the file itself rewritten and cut to
// length, then flushed. Opened sharing everything, so that a holder that
// shares writing lets it through.
bool WriteInPlace(const std::wstring& target, const std::string& bytes) {
  FileHandle file(CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  return WriteAll(file.Get(), bytes) && SetEndOfFile(file.Get()) && FlushFileBuffers(file.Get()) &&
         file.Close();
}
}  // namespace

bool ReplaceFile(const std::string& path, const std::string& bytes, FileSyncFunction sync) {
  const LinkTarget link = ResolveLinks(ExtendedPath(Widen(path)));
  const std::wstring target = ExtendedPath(link.path);
  if (link.hardLinked) return WriteInPlace(target, bytes);
  // Another program's handle on the file refuses the rename only while it
  // is open; a scanner's lasts milliseconds.
  // A folder that refuses the new file refuses it again: no waiting then.
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) Sleep(5u << attempt);
    bool made = false;
    error = ReplaceAtomically(target, bytes, sync, made);
    if (error == ERROR_SUCCESS) return true;
    if (!made || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
                  error != ERROR_LOCK_VIOLATION))
      break;
  }
  return InPlaceMayHelp(error) && WriteInPlace(target, bytes);
}

namespace {
// The ANSI code page, for files that are not UTF-8: what the original
// program wrote. Each run of bytes that the code page gives back exactly
// becomes text; any other byte is kept as an escape.
bool RoundTrips(std::string_view bytes, std::wstring& wide) {
  const int size = static_cast<int>(bytes.size());
  const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  if (units <= 0) return false;
  wide.assign(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), units);
  BOOL defaulted = FALSE;
  const int back = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0,
                                       nullptr, &defaulted);
  if (defaulted || back != size) return false;
  std::string again(static_cast<std::size_t>(back), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, again.data(), back, nullptr,
                      nullptr);
  return again == bytes;
}

std::string DecodeAnsi(std::string_view bytes) {
  std::wstring wide;
  if (bytes.empty() || RoundTrips(bytes, wide)) return Narrow(wide);
  std::string text;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[pos]);
    const std::size_t length =
        IsDBCSLeadByteEx(CP_ACP, byte) && pos + 1 < bytes.size() ? 2 : 1;
    if (RoundTrips(bytes.substr(pos, length), wide)) {
      text += Narrow(wide);
      pos += length;
    } else {
      AppendEscapedByte(text, byte);
      ++pos;
    }
  }
  return text;
}

std::optional<std::string> EncodeAnsi(std::string_view utf8) {
  const std::wstring wide = Widen(std::string(utf8));
  if (wide.empty()) return std::string();
  const int units = static_cast<int>(wide.size());
  BOOL defaulted = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0,
                                       nullptr, &defaulted);
  if (defaulted || size <= 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, bytes.data(), size, nullptr,
                      nullptr);
  return bytes;
}

constexpr CodePage kAnsiCodePage{&DecodeAnsi, &EncodeAnsi};
}  // namespace

// A system whose ANSI code page is UTF-8 has no 8-bit one.
const CodePage* SystemCodePage() { return GetACP() == CP_UTF8 ? nullptr : &kAnsiCodePage; }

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
