#include "WinSettingsFolders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdint>

#include "WinText.h"

namespace tessary::win {

std::string TWinSettingsFolders::UserFolder() {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)) && path != nullptr &&
      path[0] != L'\0')
    folder = Narrow(path) + "\\Tessary\\";
  CoTaskMemFree(path);
  return folder;
}

bool TWinSettingsFolders::Exists(const std::string& path) {
  return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool TWinSettingsFolders::CanCreateFilesIn(const std::string& folder) {
  std::wstring base = Widen(folder);
  if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
  static std::uint32_t counter = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::wstring probe = base + L"Tessary.ini." + std::to_wstring(GetCurrentProcessId()) +
                               L"." + std::to_wstring(++counter) + L".tmp";
    // Gone again when closed, or when the program dies holding it.
    const HANDLE file =
        CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                    nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

}  // namespace tessary::win
