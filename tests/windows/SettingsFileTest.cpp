// The settings file layer on Windows' own storage: UTF-16 paths, atomic
// replacement, and the failures that must leave the file as it was.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "Errors.h"
#include "IniFile.h"
#include "WinText.h"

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

}  // namespace
}  // namespace tessary::win
