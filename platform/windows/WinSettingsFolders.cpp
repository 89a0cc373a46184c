#include "WinSettingsFolders.h"

#include <windows.h>
#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <cstdint>
#include <vector>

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

namespace {
// The token's user, or empty.
std::vector<unsigned char> CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  const bool ok = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  CloseHandle(token);
  if (!ok) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  std::vector<unsigned char> copy(GetLengthSid(sid));
  CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid);
  return copy;
}

// The user, or one of the accounts the system itself runs as: Administrators,
// SYSTEM, TrustedInstaller (which owns what Windows installs).
bool IsUserOrSystem(PSID sid, const std::vector<unsigned char>& user) {
  if (sid == nullptr || !IsValidSid(sid)) return false;
  if (!user.empty() && EqualSid(sid, const_cast<unsigned char*>(user.data()))) return true;
  if (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid))
    return true;
  PSID installer = nullptr;
  if (!ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                              &installer))
    return false;
  const bool same = EqualSid(sid, installer) != FALSE;
  LocalFree(installer);
  return same;
}

// Rights over a folder that let their holder put or replace a file in it,
// or give themselves that right.
constexpr ACCESS_MASK kChangesFolder = FILE_ADD_FILE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER |
                                       GENERIC_WRITE | GENERIC_ALL;
}  // namespace

bool TWinSettingsFolders::IsUsersOwn(const std::string& path) {
  std::wstring name = Widen(path);
  while (name.size() > 3 && (name.back() == L'\\' || name.back() == L'/')) name.pop_back();
  if (name.empty()) name = L".";
  // The link itself when it is one: who made it counts, not its target.
  const HANDLE file = CreateFileW(name.c_str(), READ_CONTROL,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool folder = GetFileInformationByHandle(file, &info) &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD status = GetSecurityInfo(file, SE_FILE_OBJECT,
                                       OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                       &owner, nullptr, &dacl, nullptr, &descriptor);
  CloseHandle(file);
  if (status != ERROR_SUCCESS) return false;
  const std::vector<unsigned char> user = CurrentUserSid();
  bool own = IsUserOrSystem(owner, user);
  if (own && folder) {
    // No access list at all lets everyone do everything.
    own = dacl != nullptr;
    for (DWORD i = 0; own && i < dacl->AceCount; ++i) {
      void* entry = nullptr;
      if (!GetAce(dacl, i, &entry)) {
        own = false;
        break;
      }
      const auto* header = static_cast<ACE_HEADER*>(entry);
      // Entries only for what is made inside grant nothing on the folder.
      if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
      const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
      const PSID holder = const_cast<DWORD*>(&allowed->SidStart);
      if ((allowed->Mask & kChangesFolder) != 0 && !IsUserOrSystem(holder, user)) own = false;
    }
  }
  LocalFree(descriptor);
  return own;
}

}  // namespace tessary::win
