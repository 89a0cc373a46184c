// Where an installed Tessary.exe keeps its settings: the user's roaming
// application data folder, taken from the shell, when the program's own
// folder refuses new files. Z:\proc stands for such a folder: Wine maps it
// to /proc, where no one may create a file.

#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <string>

#include "Fakes.h"
#include "WinSettingsFolders.h"
#include "WinText.h"
#include "main.h"

namespace tessary::win {
namespace {

constexpr const char* kRefusingFolder = "Z:\\proc\\";

std::string AppData() {
  wchar_t value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? Narrow(std::wstring(value, length)) : std::string();
}

// Files in `folder`, "." and ".." aside.
int FilesIn(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int files = 0;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") ++files;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return files;
}

TEST(WinSettingsFolders, UserFolderIsTessaryInTheRoamingAppData) {
  const std::string appData = AppData();
  ASSERT_FALSE(appData.empty()) << "no %APPDATA%";
  EXPECT_EQ(TWinSettingsFolders().UserFolder(), appData + "\\Tessary\\");
}

TEST(WinSettingsFolders, CanCreateFilesInTriesAndLeavesNothing) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"Tessary probe \u03A9 " +
                              std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  TWinSettingsFolders folders;
  EXPECT_TRUE(folders.CanCreateFilesIn(Narrow(folder) + "\\"));
  EXPECT_TRUE(folders.CanCreateFilesIn(Narrow(folder)));
  EXPECT_EQ(FilesIn(folder), 0) << "the probe file stayed";
  EXPECT_FALSE(folders.CanCreateFilesIn(Narrow(folder) + "\\missing\\"));
  EXPECT_FALSE(folders.CanCreateFilesIn(kRefusingFolder));
  EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}

// The whole rule with Windows' own folders: nothing at start-up, the first
// change makes %APPDATA%\Tessary and the file there.
TEST(WinSettingsFolders, InstalledCopyKeepsItsSettingsInAppData) {
  const std::wstring folder = Widen(AppData() + "\\Tessary");
  const std::wstring file = folder + L"\\Tessary.ini";
  DeleteFileW(file.c_str());
  RemoveDirectoryW(folder.c_str());

  fake::InterfaceSource interfaces;
  fake::PrinterService printers;
  printers.printers = {"Office"};
  printers.defaultPrinter = "Office";
  fake::TrayIcon tray;
  fake::NoticeWindow notice;
  fake::TimerBackend timer;
  fake::Application app;
  app.executablePath = std::string(kRefusingFolder) + "Tessary.exe";
  TWinSettingsFolders folders;
  TMainForm form({interfaces, printers, tray, notice, timer, app, {}, &folders});
  RunHandler(app, [&] { form.FormCreate(); });
  ASSERT_TRUE(app.errors.empty()) << app.errors[0].text;
  EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES) << "start-up made the folder";

  RunHandler(app, [&] { form.IPEdit.SetText("192.0.2."); });
  ASSERT_TRUE(app.errors.empty()) << app.errors[0].text;
  EXPECT_EQ(form.SettingsFilePath(), AppData() + "\\Tessary\\Tessary.ini");
  // Read back by Windows' own reader of such files.
  wchar_t mask[64] = {};
  GetPrivateProfileStringW(L"Work", L"IPMask", L"", mask, 64, file.c_str());
  EXPECT_EQ(Narrow(mask), "192.0.2.");

  EXPECT_TRUE(DeleteFileW(file.c_str()));
  EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}

// Gives `who` (a well-known account) the right to add and delete files in
// `folder`, as a shared drop folder does.
bool OpenFolderTo(const std::wstring& folder, WELL_KNOWN_SID_TYPE who) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof sid;
  if (!CreateWellKnownSid(who, nullptr, sid, &size)) return false;
  PACL old = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &old, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  EXPLICIT_ACCESS_W access{};
  access.grfAccessPermissions = FILE_ADD_FILE | FILE_DELETE_CHILD | FILE_LIST_DIRECTORY | FILE_TRAVERSE;
  access.grfAccessMode = GRANT_ACCESS;
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid);
  PACL opened = nullptr;
  bool ok = SetEntriesInAclW(1, &access, old, &opened) == ERROR_SUCCESS &&
            SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION, nullptr, nullptr, opened, nullptr) ==
                ERROR_SUCCESS;
  LocalFree(opened);
  LocalFree(descriptor);
  return ok;
}

// A folder the user made is the user's; once everyone may add files to it,
// a Tessary.ini there could be anyone's: the settings go to %APPDATA%, and
// the file there is neither read nor written.
TEST(WinSettingsFolders, AFolderOthersMayWriteIsNotTheUsersOwn) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"Tessary shared " + std::to_wstring(GetCurrentProcessId());
  const std::wstring planted = folder + L"\\Tessary.ini";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::string plantedBytes = "[Work]\r\nIPMask=192.0.2.\r\nPrinterName=Theirs\r\n";
  {
    const HANDLE file = CreateFileW(planted.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, plantedBytes.data(), static_cast<DWORD>(plantedBytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  TWinSettingsFolders folders;
  EXPECT_TRUE(folders.IsUsersOwn(Narrow(folder) + "\\"));
  EXPECT_TRUE(folders.IsUsersOwn(Narrow(planted)));
  EXPECT_FALSE(folders.IsUsersOwn(Narrow(folder) + "\\missing\\"));
  ASSERT_TRUE(OpenFolderTo(folder, WinWorldSid));
  EXPECT_FALSE(folders.IsUsersOwn(Narrow(folder) + "\\"));

  const std::wstring own = Widen(AppData() + "\\Tessary");
  DeleteFileW((own + L"\\Tessary.ini").c_str());
  RemoveDirectoryW(own.c_str());
  fake::InterfaceSource interfaces;
  fake::PrinterService printers;
  printers.printers = {"Office", "Theirs"};
  fake::TrayIcon tray;
  fake::NoticeWindow notice;
  fake::TimerBackend timer;
  fake::Application app;
  app.executablePath = Narrow(folder) + "\\Tessary.exe";
  TMainForm form({interfaces, printers, tray, notice, timer, app, {}, &folders});
  RunHandler(app, [&] { form.FormCreate(); });
  ASSERT_TRUE(app.errors.empty()) << app.errors[0].text;
  EXPECT_EQ(form.Profiles[0].PrinterName, "");
  RunHandler(app, [&] { form.IPEdit.SetText("198.51.100."); });
  EXPECT_EQ(form.SettingsFilePath(), AppData() + "\\Tessary\\Tessary.ini");
  wchar_t mask[64] = {};
  GetPrivateProfileStringW(L"Work", L"IPMask", L"", mask, 64, planted.c_str());
  EXPECT_STREQ(mask, L"192.0.2.");

  DeleteFileW((own + L"\\Tessary.ini").c_str());
  RemoveDirectoryW(own.c_str());
  EXPECT_TRUE(DeleteFileW(planted.c_str()));
  EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}

}  // namespace
}  // namespace tessary::win
