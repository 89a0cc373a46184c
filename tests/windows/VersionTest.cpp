// The version reader over the ANSI version functions.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "WinModule.h"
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

TEST(ExecutablePath, IsTheRunningProgramsFullPath) {
  const std::string path = ExecutablePath();
  EXPECT_EQ(path.find(":\\"), 1u) << path;
  EXPECT_NE(path.find("test_windows_platform.exe"), std::string::npos) << path;
}

}  // namespace
}  // namespace tessary::win
