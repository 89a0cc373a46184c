#include "WinVersion.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "WinText.h"

namespace tessary::win {

namespace {
// The ANSI functions need a path in the ANSI code page; a path that code page
// cannot spell is passed in its short form, which it can.
std::string AnsiPath(const std::string& fileName) {
  bool lossless = true;
  std::string ansi = Utf8ToAnsi(fileName, &lossless);
  if (lossless) return ansi;
  const std::wstring wide = Widen(fileName);
  const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
  if (size == 0) return ansi;
  std::wstring shortPath(size, L'\0');
  const DWORD length = GetShortPathNameW(wide.c_str(), shortPath.data(), size);
  if (length == 0 || length >= size) return ansi;
  shortPath.resize(length);
  return Utf8ToAnsi(Narrow(shortPath));
}
}  // namespace

std::string VersionEntryPath(unsigned language, unsigned codePage, const std::string& name) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%4.4X%4.4X\\", language & 0xFFFFu,
                codePage & 0xFFFFu);
  return prefix + name;
}

std::string ReadVersionEntry(const std::string& fileName, const std::string& name) {
  const std::string path = AnsiPath(fileName);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return {};
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return {};

  void* translations = nullptr;
  UINT translationBytes = 0;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &translations,
                      &translationBytes) ||
      !translations || translationBytes < sizeof(DWORD))
    return {};
  DWORD first = 0;
  std::memcpy(&first, translations, sizeof first);

  const std::string entry = VersionEntryPath(LOWORD(first), HIWORD(first), Utf8ToAnsi(name));
  void* text = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), entry.c_str(), &text, &length) || !text) return {};
  // The text runs to its first null character; `length` may count it.
  const char* chars = static_cast<const char*>(text);
  return AnsiToUtf8(std::string(chars, strnlen(chars, length)));
}

}  // namespace tessary::win
