// The spooler printer service under Wine, whose spooler lists the printers of
// the private cupsd the test environment runs.

#include <windows.h>
#include <winspool.h>
// The interface's own SetDefaultPrinter, not the spooler's W/A macro.
#undef SetDefaultPrinter

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "Errors.h"
#include "SpoolerPrinterService.h"
#include "WinTestUtil.h"
#include "WinText.h"

namespace tessary::win {
namespace {

using wintest::Env;
using wintest::SplitList;

std::string SpoolerDefault() {
  wchar_t name[512];
  DWORD size = 512;
  return GetDefaultPrinterW(name, &size) ? Narrow(name) : std::string();
}

std::string DeviceEntry() {
  std::wstring value(4096, L'\0');
  const DWORD length = GetProfileStringW(L"windows", L"device", L"", value.data(), 4096);
  value.resize(length);
  return Narrow(value);
}

// Device, driver and port as the spooler reports them, joined by commas.
std::string ExpectedEntry(const std::string& name) {
  HANDLE printer = nullptr;
  std::wstring wide = Widen(name);
  if (!OpenPrinterW(wide.data(), &printer, nullptr)) return "<not found>";
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  GetPrinterW(printer, 2, buffer.data(), needed, &needed);
  ClosePrinter(printer);
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  return Narrow(info->pPrinterName) + "," + Narrow(info->pDriverName) + "," +
         Narrow(info->pPortName);
}

class SpoolerPrinterServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    printers_ = SplitList(Env("TESSARY_CUPS_PRINTERS"));
    ASSERT_GE(printers_.size(), 3u) << "run inside the test environment (private cupsd)";
  }
  void TearDown() override { SetDefaultPrinterW(Widen(Env("TESSARY_CUPS_DEFAULT")).c_str()); }

  std::vector<std::string> printers_;
  TSpoolerPrinterService service_;
};

TEST_F(SpoolerPrinterServiceTest, ListsThePrintersOfThePrintSystem) {
  std::vector<std::string> listed = service_.ListPrinters();
  std::vector<std::string> expected = printers_;
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

TEST_F(SpoolerPrinterServiceTest, DefaultIsTheOneTheSpoolerResolves) {
  for (const std::string& name : {printers_[1], printers_[0]}) {
    ASSERT_TRUE(SetDefaultPrinterW(Widen(name).c_str()));
    EXPECT_EQ(service_.DefaultPrinter(), name);
  }
}

TEST_F(SpoolerPrinterServiceTest, NoDefaultPrinterIsNoName) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows",
                          0, KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  RegDeleteValueW(key, L"Device");
  RegCloseKey(key);
  ASSERT_EQ(SpoolerDefault(), "");
  EXPECT_EQ(service_.DefaultPrinter(), std::nullopt);
}

TEST_F(SpoolerPrinterServiceTest, SwitchWritesDeviceDriverAndPortAndTheSpoolerFollows) {
  for (const std::string& name : {printers_[1], printers_[0]}) {
    service_.SetDefaultPrinter(name);
    EXPECT_EQ(SpoolerDefault(), name);
    EXPECT_EQ(DeviceEntry(), ExpectedEntry(name));
    EXPECT_EQ(service_.DefaultPrinter(), name);
  }
}

TEST_F(SpoolerPrinterServiceTest, LongEntryIsWrittenWhole) {
  const auto longest = std::max_element(printers_.begin(), printers_.end(),
      [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  const std::string expected = ExpectedEntry(*longest);
  ASSERT_GT(expected.size(), 254u) << "the fixture's longest printer should need more than 254 characters";
  service_.SetDefaultPrinter(*longest);
  EXPECT_EQ(DeviceEntry(), expected);
  EXPECT_EQ(SpoolerDefault(), *longest);
}

TEST_F(SpoolerPrinterServiceTest, UnknownPrinterFailsWithAMessageAndWritesNothing) {
  service_.SetDefaultPrinter(printers_[0]);
  const std::string before = DeviceEntry();
  try {
    service_.SetDefaultPrinter("No_Such_Printer");
    FAIL() << "no failure";
  } catch (const Error& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
  }
  EXPECT_EQ(DeviceEntry(), before);
}

// Top-level windows that record the change broadcast.
std::atomic<int> g_broadcasts{0};
std::wstring g_section;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WININICHANGE && wParam == 0 && lParam) {
    g_section = reinterpret_cast<const wchar_t*>(lParam);
    ++g_broadcasts;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateTopLevel(const wchar_t* title) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = RecordingProc;
  windowClass.lpszClassName = L"TessaryBroadcastProbe";
  RegisterClassW(&windowClass);
  return CreateWindowW(L"TessaryBroadcastProbe", title, WS_OVERLAPPEDWINDOW, 0, 0, 50, 50,
                       nullptr, nullptr, nullptr, nullptr);
}

TEST_F(SpoolerPrinterServiceTest, SwitchIsBroadcastWithTheSectionName) {
  const HWND window = CreateTopLevel(L"probe");
  ASSERT_TRUE(window) << "no window system (needs the private X server)";
  g_broadcasts = 0;
  service_.SetDefaultPrinter(printers_[1]);
  EXPECT_EQ(g_broadcasts, 1);
  EXPECT_EQ(g_section, L"windows");
  DestroyWindow(window);
}

DWORD WINAPI HungWindowThread(void* created) {
  CreateTopLevel(L"hung");
  SetEvent(static_cast<HANDLE>(created));
  Sleep(INFINITE);  // never handles a message again
  return 0;
}

TEST_F(SpoolerPrinterServiceTest, AHungWindowDoesNotHoldTheSwitch) {
  HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, HungWindowThread, created, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(created, 10000), WAIT_OBJECT_0);
  TSpoolerPrinterService quick(500);
  quick.SetDefaultPrinter(printers_[1]);  // returns although one window never answers
  EXPECT_EQ(SpoolerDefault(), printers_[1]);
  TerminateThread(thread, 0);
  CloseHandle(thread);
  CloseHandle(created);
}

}  // namespace
}  // namespace tessary::win
