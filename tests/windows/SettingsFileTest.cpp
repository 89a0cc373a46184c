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
#include "WinTestUtil.h"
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

// Another program holding the file open for reading, as scanners, indexers
// and sync clients do, with the sharing flags `share`; released when the
// object goes.
class Holder {
 public:
  Holder(const std::wstring& path, DWORD share) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr, childOut = nullptr;
    if (!CreatePipe(&childIn, &input_, &inherit, 0) || !CreatePipe(&output_, &childOut, &inherit, 0))
      return;
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"\"" + Widen(wintest::WinePath(wintest::Env("TESSARY_WINTOOL"))) +
                           L"\" hold \"" + path + L"\" " + std::to_wstring(share);
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
      process_ = process.hProcess;
      CloseHandle(process.hThread);
    }
    CloseHandle(childIn);
    CloseHandle(childOut);
    // Its first line, once it holds the file ("held", its line end in text mode).
    std::string reply;
    char c = 0;
    DWORD got = 0;
    while (process_ != nullptr && reply.size() < 16 && ReadFile(output_, &c, 1, &got, nullptr) && got == 1 &&
           c != '\n')
      reply += c;
    held_ = reply.starts_with("held");
  }
  ~Holder() {
    if (input_) CloseHandle(input_);
    if (process_) {
      WaitForSingleObject(process_, 10000);
      CloseHandle(process_);
    }
    if (output_) CloseHandle(output_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  [[nodiscard]] bool Held() const { return held_; }

 private:
  HANDLE input_ = nullptr, output_ = nullptr, process_ = nullptr;
  bool held_ = false;
};

// Whatever another program holds the file open with, Tessary's write gets
// through where the profile functions' does (by the rename, or else in
// place), and otherwise says so and leaves the file as it was.
TEST_F(SettingsFileTest, AFileHeldByAnotherProgramIsWrittenWhereTheProfileFunctionsWrite) {
  ASSERT_FALSE(wintest::Env("TESSARY_WINTOOL").empty());
  struct Case {
    const char* what;
    DWORD share;
    bool written;  // whether the write can get through (WritePrivateProfileStringW's does on Windows)
  };
  const Case cases[] = {
      {"no sharing", 0, false},
      {"read", FILE_SHARE_READ, false},
      {"read+write", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {"read+write+delete", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
  };
  const std::string old = "[Work]\r\nIPMask=old\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(old);
    bool apiWrote = false;
    {
      const Holder holder(path_, c.share);
      ASSERT_TRUE(holder.Held());
      apiWrote = WritePrivateProfileStringW(L"Work", L"IPMask", L"api", path_.c_str()) &&
                 WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_.c_str());
    }
    // Wine's profile functions rewrite the file without sharing, so fail
    // against every holder; Windows' own get through where the holder
    // shares writing. Tessary must get through wherever they do.
    apiWrote = apiWrote && Bytes().find("IPMask=api") != std::string::npos;
    EXPECT_TRUE(!apiWrote || c.written);

    Put(old);
    std::string error;
    {
      const Holder holder(path_, c.share);
      ASSERT_TRUE(holder.Held());
      try {
        TIniFile(Path()).WriteString("Work", "IPMask", "new");
      } catch (const Error& e) {
        error = e.what();
      }
    }
    if (c.written) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(Bytes(), "[Work]\r\nIPMask=new\r\n");
    } else {
      EXPECT_EQ(error, "Unable to write to " + Path());
      EXPECT_EQ(Bytes(), old);
    }
    EXPECT_EQ(OtherFiles(), 0);
  }
}

// A file that already holds what a write would give is not touched, even
// when it may not be written: no failure at every start.
TEST_F(SettingsFileTest, AReadOnlyFileThatNeedsNoChangeIsNoFailure) {
  const std::string bytes = "[Work]\r\nIPMask=10.\r\nPrinterName=Office\r\n";
  Put(bytes);
  ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY));
  TIniFile ini(Path());
  EXPECT_NO_THROW(ini.WriteString("Work", "IPMask", "10."));
  EXPECT_NO_THROW(ini.WriteString("Work", "PrinterName", "Office"));
  EXPECT_THROW(ini.WriteString("Work", "PrinterName", "Home"), Error);
  EXPECT_EQ(Bytes(), bytes);
}

// A settings file that is a link stays one: the file it names gets the
// change, the names it shares with others keep sharing it.
class LinkedSettingsFile : public SettingsFileTest {
 protected:
  void SetUp() override {
    SettingsFileTest::SetUp();
    shared_ = folder_ + L"\\shared.ini";
  }
  void TearDown() override {
    DeleteFileW(shared_.c_str());
    SettingsFileTest::TearDown();
  }
  std::string SharedBytes() {
    const std::wstring keep = path_;
    path_ = shared_;
    std::string bytes = Bytes();
    path_ = keep;
    return bytes;
  }
  void PutShared(const std::string& bytes) {
    const std::wstring keep = path_;
    path_ = shared_;
    Put(bytes);
    path_ = keep;
  }
  std::wstring shared_;
};

TEST_F(LinkedSettingsFile, AHardLinkKeepsSharingTheFile) {
  PutShared("[Work]\r\nIPMask=old\r\n");
  ASSERT_TRUE(CreateHardLinkW(path_.c_str(), shared_.c_str(), nullptr));
  TIniFile(Path()).WriteString("Work", "IPMask", "new");
  EXPECT_EQ(SharedBytes(), "[Work]\r\nIPMask=new\r\n");
  const HANDLE file = CreateFileW(path_.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  EXPECT_TRUE(GetFileInformationByHandle(file, &info));
  CloseHandle(file);
  EXPECT_EQ(info.nNumberOfLinks, 2u);
  EXPECT_EQ(OtherNames(), std::vector<std::wstring>{L"shared.ini"});
}

TEST_F(LinkedSettingsFile, ASymbolicLinkIsWrittenThrough) {
  PutShared("[Work]\r\nIPMask=old\r\n");
  // Wine's CreateSymbolicLinkW reports success and makes nothing.
  if (!CreateSymbolicLinkW(path_.c_str(), shared_.c_str(), 0) ||
      GetFileAttributesW(path_.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no symbolic links here";
  TIniFile(Path()).WriteString("Work", "IPMask", "new");
  EXPECT_EQ(SharedBytes(), "[Work]\r\nIPMask=new\r\n");
  EXPECT_TRUE(GetFileAttributesW(path_.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(OtherNames(), std::vector<std::wstring>{L"shared.ini"});
}

// A folder that takes no new file, while its Tessary.ini may be written:
// written in place, as the profile functions write it.
TEST_F(SettingsFileTest, AFolderThatTakesNoNewFileIsWrittenInPlace) {
  const std::string unixFolder = wintest::Env("TESSARY_FIXED_FOLDER");
  ASSERT_FALSE(unixFolder.empty());
  const std::wstring fixed = Widen(wintest::WinePath(unixFolder));
  const std::wstring probe = fixed + L"\\probe.txt";
  const HANDLE made = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (made != INVALID_HANDLE_VALUE) {
    CloseHandle(made);
    DeleteFileW(probe.c_str());
    GTEST_SKIP() << "the folder takes new files here (chattr +i refused)";
  }
  const std::wstring file = fixed + L"\\Tessary.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(L"Work", L"IPMask", L"api", file.c_str()));
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());
  TIniFile(Narrow(file)).WriteString("Work", "IPMask", "192.0.2.");
  TIniFile(Narrow(file)).WriteString("Work", "PrinterName", "Office");
  wchar_t value[64] = {};
  GetPrivateProfileStringW(L"Work", L"IPMask", L"", value, 64, file.c_str());
  EXPECT_STREQ(value, L"192.0.2.");
  EXPECT_EQ(TIniFile(Narrow(file)).ReadString("Work", "PrinterName", ""), "Office");
}

// A settings path so long that the new file's name beside it passes
// MAX_PATH: the write still works and leaves nothing behind. (Wine enforces
// no such limit; Windows without long-path awareness does.)
TEST_F(SettingsFileTest, ALongPathWritesLikeAShortOne) {
  std::wstring deep = folder_;
  std::vector<std::wstring> made;
  while (deep.size() + 12 < 252) {
    deep += L"\\" + std::wstring(std::min<std::size_t>(40, 252 - deep.size() - 13), L'd');
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << GetLastError();
    made.push_back(deep);
  }
  const std::wstring file = deep + L"\\Tessary.ini";
  ASSERT_LT(file.size(), static_cast<std::size_t>(MAX_PATH));
  ASSERT_GE(file.size() + 13, static_cast<std::size_t>(MAX_PATH));
  TIniFile(Narrow(file)).WriteString("Work", "IPMask", "192.0.2.");
  TIniFile(Narrow(file)).WriteString("Work", "IPMask", "198.51.100.");
  wchar_t mask[64] = {};
  GetPrivateProfileStringW(L"Work", L"IPMask", L"", mask, 64, file.c_str());
  EXPECT_STREQ(mask, L"198.51.100.");
  EXPECT_TRUE(DeleteFileW(file.c_str()));
  for (auto it = made.rbegin(); it != made.rend(); ++it) EXPECT_TRUE(RemoveDirectoryW(it->c_str()));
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

// What Tessary writes, the profile functions read the same, and the other
// way round: a new character in a new or ASCII file goes in the ANSI code
// page while it fits, else the file becomes UTF-16LE; a UTF-8 file stays
// UTF-8.
TEST_F(SettingsFileTest, NewCharactersAsTheProfileFunctionsReadThem) {
  const std::string buero = Ansi(L"B\u00fcro");
  if (GetACP() == CP_UTF8 || buero.empty()) GTEST_SKIP() << "the ANSI code page here has no \u00fc";
  struct Case {
    const char* what;
    std::string before;  // "<none>": no file
    const char* value;
    std::string after;  // the file's start
    bool profileReadsIt;   // a UTF-8 file the profile functions read in the code page
  };
  const std::vector<Case> cases = {
      {"new file", "<none>", "B\u00fcro", "[Work]\r\nPrinterName=" + buero + "\r\n", true},
      {"ASCII file", "[Work]\r\nPrinterName=x\r\n", "B\u00fcro", "[Work]\r\nPrinterName=" + buero + "\r\n",
       true},
      {"not in the code page", "[Work]\r\nPrinterName=x\r\n", "\U0001F5A8 \u6d4b", "\xFF\xFE", true},
      {"UTF-8 file", "; caf\u00e9\r\n[Work]\r\nPrinterName=x\r\n", "B\u00fcro",
       "; caf\u00e9\r\n[Work]\r\nPrinterName=B\u00fcro\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(path_.c_str());
    if (c.before != "<none>") Put(c.before);
    TIniFile(Path()).WriteString("Work", "PrinterName", c.value);
    EXPECT_EQ(Bytes().substr(0, c.after.size()), c.after);
    EXPECT_EQ(TIniFile(Path()).ReadString("Work", "PrinterName", ""), c.value);
    if (c.profileReadsIt) {
      EXPECT_EQ(ProfileString(path_, L"Work", L"PrinterName"), Widen(c.value));
    }
  }
  // And what the profile functions write, Tessary reads.
  DeleteFileW(path_.c_str());
  ASSERT_TRUE(WritePrivateProfileStringW(L"Work", L"PrinterName", L"B\u00fcro", path_.c_str()));
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_.c_str());
  EXPECT_EQ(TIniFile(Path()).ReadString("Work", "PrinterName", ""), "B\u00fcro");
}

// A NUL ends a value for the profile functions (a file whose tail a power
// loss filled with NULs); Tessary reads it the same.
TEST_F(SettingsFileTest, AValueEndsAtANulAsTheProfileFunctionsReadIt) {
  Put(std::string("[Work]\r\nIPMask=10.1.\0junk\r\n[Settings]\r\nCheckInterval=30\0\0\r\n", 59));
  const TIniFile ini(Path());
  EXPECT_EQ(Widen(ini.ReadString("Work", "IPMask", "")), ProfileString(path_, L"Work", L"IPMask"));
  EXPECT_EQ(ini.ReadString("Work", "IPMask", ""), "10.1.");
  EXPECT_EQ(ini.ReadInteger("Settings", "CheckInterval", 60),
            static_cast<int>(GetPrivateProfileIntW(L"Settings", L"CheckInterval", 60, path_.c_str())));
  EXPECT_EQ(ini.ReadInteger("Settings", "CheckInterval", 60), 30);
}

}  // namespace
}  // namespace tessary::win
