// The version reader over the ANSI version functions.

#include <windows.h>

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "VersionInfo.h"
#include "WinModule.h"
#include "WinTestUtil.h"
#include "WinText.h"
#include "WinVersion.h"

namespace tessary::win {
namespace {

std::string SystemFile(const char* name) {
  char folder[MAX_PATH];
  GetSystemDirectoryA(folder, MAX_PATH);
  return std::string(folder) + "\\" + name;
}

TEST(VersionEntryPath, LanguageAndCodePageInUpperCaseHex) {
  EXPECT_EQ(VersionEntryPath(0x0C09, 0x04E4, "FileVersion"), "\\StringFileInfo\\0C0904E4\\FileVersion");
  EXPECT_EQ(VersionEntryPath(0x0409, 0x04B0, ""), "\\StringFileInfo\\040904B0\\");
}

TEST(ReadVersionEntry, ReadsTheFirstTranslationOfASystemLibrary) {
  // Wine's own libraries carry their strings under 0x0409 with code page 0x04B0.
  const std::string file = SystemFile("kernel32.dll");
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoA(file.c_str(), handle, size, block.data()));
  void* translation = nullptr;
  UINT bytes = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &translation, &bytes));
  ASSERT_GE(bytes, 4u);
  EXPECT_EQ(*static_cast<const WORD*>(translation), 0x0409);
  EXPECT_EQ(static_cast<const WORD*>(translation)[1], 0x04B0);

  void* text = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", &text, &length));
  EXPECT_EQ(ReadVersionEntry(file, "FileVersion"), static_cast<const char*>(text));
  EXPECT_FALSE(ReadVersionEntry(file, "FileVersion").empty());
  EXPECT_EQ(ReadVersionEntry(file, "NoSuchEntry"), "");
}

TEST(ReadVersionEntry, EveryFailureGivesEmptyText) {
  EXPECT_EQ(ReadVersionEntry("C:\\no\\such\\file.exe", "FileVersion"), "");
  EXPECT_EQ(ReadVersionEntry("", "FileVersion"), "");
  // The test program itself carries no version resource.
  EXPECT_EQ(ReadVersionEntry(ExecutablePath(), "FileVersion"), "");
}

std::string TessaryExe() { return wintest::WinePath(wintest::Env("TESSARY_EXE")); }

TEST(ReadVersionEntry, ReadsTessarysOwnVersionResource) {
  const std::string exe = TessaryExe();
  ASSERT_FALSE(exe.empty()) << "TESSARY_EXE names the built program";
  EXPECT_EQ(ReadVersionEntry(exe, "FileVersion"), "1.0.0.1");
  EXPECT_EQ(ReadVersionEntry(exe, "ProductVersion"), "1.0.0.0");
  EXPECT_EQ(ReadVersionEntry(exe, "CompanyName"), "");
  EXPECT_EQ(ReadVersionEntry(exe, "Comments"), "");

  // The first translation is English (Australia) with code page 1252.
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), handle, size, block.data()));
  void* translation = nullptr;
  UINT bytes = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &translation, &bytes));
  EXPECT_EQ(*static_cast<const DWORD*>(translation), 0x04E40C09u);
}

TEST(ReadVersionEntry, AgreesWithThePortableReader) {
  // The core reads version resources itself on other systems; both readers
  // must give the same texts for the same files.
  for (const std::string& file : {TessaryExe(), SystemFile("kernel32.dll")}) {
    const auto info = LoadVersionInfo(file);
    ASSERT_TRUE(info) << file;
    const auto translation = FirstTranslation(*info);
    ASSERT_TRUE(translation) << file;
    for (const char* name : {"FileVersion", "ProductVersion", "CompanyName", "FileDescription"}) {
      const std::string path = VersionEntryPath(*translation & 0xFFFF, *translation >> 16, name);
      EXPECT_EQ(ReadVersionEntry(file, name), QueryVersionText(*info, path).value_or(""))
          << file << " " << name;
    }
  }
}

TEST(ReadVersionEntry, ReadsAProgramInAFolderTheAnsiCodePageCannotSpell) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"Tessary \u03A9\u6D4B";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring copy = folder + L"\\Tessary.exe";
  ASSERT_TRUE(CopyFileW(Widen(TessaryExe()).c_str(), copy.c_str(), FALSE));
  bool lossless = true;
  (void)Utf8ToAnsi(Narrow(copy), &lossless);
  EXPECT_FALSE(lossless) << "the folder name should need more than the ANSI code page";
  EXPECT_EQ(ReadVersionEntry(Narrow(copy), "FileVersion"), "1.0.0.1");
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST(ExecutablePath, IsTheRunningProgramsFullPath) {
  const std::string path = ExecutablePath();
  EXPECT_EQ(path.find(":\\"), 1u) << path;
  EXPECT_NE(path.find("test_windows_platform.exe"), std::string::npos) << path;
}

}  // namespace
}  // namespace tessary::win
