// The settings file layer on Windows' own storage: UTF-16 paths, atomic
// replacement, the failures that must leave the file as it was, files in
// the ANSI code page, and UTF-16 files as the profile functions read them.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Errors.h"
#include "Fakes.h"
#include "IniFile.h"
#include "WinText.h"
#include "main.h"

namespace tessary::win {
namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // A folder name the ANSI code page cannot spell.
    folder_ = std::wstring(temp) + L"Tessary settings \u03A9\u6D4B " +
              std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    path_ = folder_ + L"\\Tessary.ini";
  }
  void TearDown() override {
    SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(path_.c_str());
    DeleteFileW(path_.c_str());
    RemoveDirectoryW(folder_.c_str());
  }

  std::string Path() const { return Narrow(path_); }
  std::string Bytes() const {
    const HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<none>";
    std::string bytes(65536, '\0');
    DWORD got = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
    bytes.resize(got);
    return bytes;
  }
  void Put(const std::string& bytes) {
    const HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  // Names in the folder besides the settings file, sorted.
  std::vector<std::wstring> OtherNames() const {
    WIN32_FIND_DATAW found;
    std::vector<std::wstring> names;
    const HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L".." && name != L"Tessary.ini") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Files in the folder besides the settings file (left-over temporaries).
  int OtherFiles() const {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    int others = 0;
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L".." && name != L"Tessary.ini") ++others;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return others;
  }

  std::wstring folder_;
  std::wstring path_;
};

TEST_F(SettingsFileTest, WritesAndReadsInAnyFolder) {
  TIniFile(Path()).WriteString("Work", "IPMask", "192.0.2.");
  TIniFile(Path()).WriteInteger("Settings", "CheckInterval", 30);
  // The file is there under its UTF-16 name.
  EXPECT_NE(Bytes().find("IPMask=192.0.2."), std::string::npos) << Bytes();
  const TIniFile ini(Path());
  EXPECT_EQ(ini.ReadString("Work", "IPMask", ""), "192.0.2.");
  EXPECT_EQ(ini.ReadInteger("Settings", "CheckInterval", 60), 30);
  EXPECT_EQ(OtherFiles(), 0);
}

TEST_F(SettingsFileTest, ReplacingKeepsEveryOtherLine) {
  Put("; mine\r\n[Home]\r\nIPMask=10.\r\n[Work]\r\nIPMask=old\r\n");
  TIniFile(Path()).WriteString("Work", "IPMask", "new");
  EXPECT_EQ(Bytes(), "; mine\r\n[Home]\r\nIPMask=10.\r\n[Work]\r\nIPMask=new\r\n");
  EXPECT_EQ(OtherFiles(), 0);
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenStaysAsItWas) {
  Put("[Work]\r\nIPMask=old\r\n");
  ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY));
  try {
    TIniFile(Path()).WriteString("Work", "IPMask", "new");
    FAIL() << "no failure";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + Path());
  }
  EXPECT_EQ(Bytes(), "[Work]\r\nIPMask=old\r\n");
  EXPECT_EQ(OtherFiles(), 0);
}

TEST_F(SettingsFileTest, AFolderInThePlaceOfTheFileIsNeverReplaced) {
  ASSERT_TRUE(CreateDirectoryW(path_.c_str(), nullptr));
  EXPECT_THROW(TIniFile(Path()).WriteString("Work", "IPMask", "x"), Error);
  EXPECT_EQ(GetFileAttributesW(path_.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

// Whatever holds the file open, the name keeps the old file or the new one,
// whole, and a failure says so and leaves nothing beside it.
TEST_F(SettingsFileTest, AFileHeldOpenIsNeverLost) {
  const DWORD shares[] = {0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
  for (const DWORD share : shares) {
    SCOPED_TRACE(share);
    Put("[Work]\r\nIPMask=old\r\n");
    const HANDLE held = CreateFileW(path_.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string error;
    try {
      TIniFile(Path()).WriteString("Work", "IPMask", "new");
    } catch (const Error& e) {
      error = e.what();
    }
    CloseHandle(held);
    if (error.empty()) {
      EXPECT_EQ(Bytes(), "[Work]\r\nIPMask=new\r\n");
    } else {
      EXPECT_EQ(error, "Unable to write to " + Path());
      EXPECT_EQ(Bytes(), "[Work]\r\nIPMask=old\r\n");
    }
    EXPECT_EQ(OtherFiles(), 0);
  }
}

// Another program opens the new file, without sharing, just before it would
// take the name (the sync step is the moment). Replacing it then must not
// cost the old file.
HANDLE gHeldNewFile = INVALID_HANDLE_VALUE;
bool HoldNewFile(const std::string& path) {
  gHeldNewFile = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  return true;
}

TEST_F(SettingsFileTest, ANewFileHeldOpenNeverCostsTheOldOne) {
  Put("[Work]\r\nIPMask=old\r\n");
  SetFileSyncFunction(&HoldNewFile);
  std::string error;
  try {
    TIniFile(Path()).WriteString("Work", "IPMask", "new");
  } catch (const Error& e) {
    error = e.what();
  }
  SetFileSyncFunction(nullptr);
  if (gHeldNewFile != INVALID_HANDLE_VALUE) CloseHandle(gHeldNewFile);
  gHeldNewFile = INVALID_HANDLE_VALUE;
  EXPECT_EQ(Bytes(), error.empty() ? "[Work]\r\nIPMask=new\r\n" : "[Work]\r\nIPMask=old\r\n");
  TIniFile(Path()).WriteString("Work", "IPMask", "newer");
  EXPECT_EQ(Bytes(), "[Work]\r\nIPMask=newer\r\n");
  EXPECT_EQ(OtherFiles(), 0);
}

// What a writer that died left is removed by the next write; a live
// writer's file (open without delete sharing) and other names stay.
TEST_F(SettingsFileTest, TheNextWriteRemovesWhatADeadWriterLeft) {
  Put("[S]\r\nk=v\r\n");
  std::vector<std::wstring> others = {L"Other.ini.0123abcd.tmp", L"Tessary.ini.0123abc.tmp",
                                      L"Tessary.ini.0123abcd.bak", L"Tessary.ini.0123abcd.tmp.old",
                                      L"Tessary.ini.89abcdef.tmp"};
  for (const std::wstring& name : others) {
    const HANDLE file = CreateFileW((folder_ + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, 0, nullptr);
    CloseHandle(file);
  }
  const std::wstring dead = folder_ + L"\\Tessary.ini.0123abcd.tmp";
  CloseHandle(CreateFileW(dead.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  const HANDLE alive = CreateFileW((folder_ + L"\\Tessary.ini.89abcdef.tmp").c_str(),
                                   GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(alive, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_HIDDEN));

  TIniFile(Path()).WriteString("S", "k", "w");
  CloseHandle(alive);
  std::sort(others.begin(), others.end());
  EXPECT_EQ(OtherNames(), others);
  EXPECT_EQ(Bytes(), "[S]\r\nk=w\r\n");
  EXPECT_TRUE(GetFileAttributesW(path_.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
  for (const std::wstring& name : others) DeleteFileW((folder_ + L"\\" + name).c_str());
}

std::string Ansi(const std::wstring& text) {
  BOOL defaulted = FALSE;
  std::string bytes(text.size() * 2, '\0');
  bytes.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                          bytes.data(), static_cast<int>(bytes.size()), nullptr, &defaulted)));
  return defaulted ? std::string() : bytes;
}

std::wstring ProfileString(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                           DWORD size = 8192) {
  std::wstring value(size, L'\0');
  value.resize(GetPrivateProfileStringW(section, key, L"<default>", value.data(), size, path.c_str()));
  return value;
}

// A file the original program wrote in the ANSI code page: its names match
// the spooler's, start-up gives back the user's bytes, and a write keeps the
// code page until a character does not fit, when the file becomes Unicode.
TEST_F(SettingsFileTest, AFileInTheAnsiCodePageIsReadWithoutLoss) {
  const std::string buero = Ansi(L"B\u00fcro"), mask = Ansi(L"Stra\u00dfe");
  if (GetACP() == CP_UTF8 || buero.empty() || mask.empty())
    GTEST_SKIP() << "the ANSI code page here has no \u00fc or \u00df";
  const std::string before = "; " + Ansi(L"caf\u00e9") + "\r\n[Work]\r\nIPMask=" + mask +
                             "\r\nPrinterName=" + buero + "\r\n[Home]\r\nIPMask=\r\nPrinterName=\r\n";
  Put(before);

  fake::InterfaceSource interfaces;
  fake::PrinterService printers;
  printers.printers = {"Office", "B\u00fcro"};
  fake::TrayIcon tray;
  fake::NoticeWindow notice;
  fake::TimerBackend timer;
  fake::Application app;
  app.executablePath = Narrow(folder_ + L"\\Tessary.exe");
  TMainForm form({interfaces, printers, tray, notice, timer, app, {}});
  RunHandler(app, [&] { form.FormCreate(); });
  EXPECT_TRUE(app.errors.empty());
  EXPECT_EQ(form.IPEdit.Text(), "Stra\u00dfe");
  EXPECT_EQ(form.PrinterList.ItemIndex(), 1);
  EXPECT_EQ(Bytes(), before);  // start-up's rewrite: the same values, the same bytes

  TIniFile(Path()).WriteString("Home", "PrinterName", "Caf\u00e9");
  EXPECT_EQ(Bytes(), "; " + Ansi(L"caf\u00e9") + "\r\n[Work]\r\nIPMask=" + mask + "\r\nPrinterName=" +
                         buero + "\r\n[Home]\r\nIPMask=\r\nPrinterName=" + Ansi(L"Caf\u00e9") + "\r\n");

  TIniFile(Path()).WriteString("Home", "IPMask", "\U0001F5A8");
  EXPECT_EQ(Bytes().substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(ProfileString(path_, L"Work", L"PrinterName"), L"B\u00fcro");
  EXPECT_EQ(ProfileString(path_, L"Work", L"IPMask"), L"Stra\u00dfe");
  EXPECT_EQ(ProfileString(path_, L"Home", L"IPMask"), L"\U0001F5A8");
  EXPECT_EQ(ProfileString(path_, L"Home", L"PrinterName"), L"Caf\u00e9");
  EXPECT_EQ(TIniFile(Path()).ReadString("Work", "IPMask", ""), "Stra\u00dfe");
}

// Windows' own profile functions read what Tessary wrote into a UTF-16 file.
TEST_F(SettingsFileTest, Utf16FilesAsTheProfileFunctionsReadThem) {
  struct Value {
    const char* key;
    std::string value;
  };
  std::string long2047, long2048;
  for (int i = 0; i < 2047; ++i) long2047 += "\u0416";
  long2048 = long2047 + "\u6d4b";
  const std::vector<Value> values = {
      {"IPMask", "192.0.2."},           {"PrinterName", "B\u00fcro \u03a9 \u6d4b"},
      {"Empty", ""},                    {"Padded", " lead and trail "},
      {"Quoted", "\"q\""},              {"Long2047", long2047},
      {"Long2048", long2048},           {"Astral", "\U0001F5A8 Laser"},
  };
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "UTF-16BE" : "UTF-16LE");
    Put(bigEndian ? std::string("\xFE\xFF\0[\0W\0]\0\r\0\n", 12)
                  : std::string("\xFF\xFE[\0W\0]\0\r\0\n\0", 12));
    for (const Value& v : values) TIniFile(Path()).WriteString("Work", v.key, v.value);
    EXPECT_EQ(Bytes().substr(0, 2), bigEndian ? "\xFE\xFF" : "\xFF\xFE");
    for (const Value& v : values) {
      SCOPED_TRACE(v.key);
      const std::wstring key = Widen(v.key);
      EXPECT_EQ(ProfileString(path_, L"Work", key.c_str()), Widen(v.value));
      EXPECT_EQ(Narrow(ProfileString(path_, L"Work", key.c_str(), 2048)),
                TIniFile(Path()).ReadString("Work", v.key, "<default>"));
    }
  }
}

}  // namespace
}  // namespace tessary::win
