// Network change notices on Windows: the IP helper takes the request, a
// signal reaches the handler through the message loop, and the settings
// window checks once the network settles. Wine's NotifyAddrChange takes the
// request but never signals it, so signals come from stand-ins here.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Fakes.h"
#include "MainWindow.h"
#include "NoticeWindow.h"
#include "WinNetworkWatch.h"
#include "WinText.h"

namespace tessary {
namespace {

constexpr ULONG_PTR kPending = 0x103;     // STATUS_PENDING
constexpr ULONG_PTR kCancelled = 0xC0000120;  // STATUS_CANCELLED

// Handles the thread's messages until `done` holds or `ms` pass.
bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
  const ULONGLONG deadline = GetTickCount64() + ms;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    if (GetTickCount64() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// NotifyAddrChange and CancelIPChangeNotify as the test plays them.
struct StandIn {
  static inline OVERLAPPED* out = nullptr;
  static inline int requests = 0;
  static inline int cancels = 0;
  static inline bool refuse = false;  // requests fail at once
  static inline std::vector<ULONGLONG> times;  // when each request was made

  static DWORD WINAPI Request(HANDLE* handle, OVERLAPPED* overlapped) {
    ++requests;
    times.push_back(GetTickCount64());
    if (refuse) return ERROR_NOT_SUPPORTED;
    *handle = nullptr;
    overlapped->Internal = kPending;
    out = overlapped;
    return ERROR_IO_PENDING;
  }
  static BOOL WINAPI Cancel(OVERLAPPED* overlapped) {
    ++cancels;
    out = nullptr;
    overlapped->Internal = kCancelled;
    SetEvent(overlapped->hEvent);
    return TRUE;
  }
  // Completes the request on another thread, as the system does.
  static void Complete(ULONG_PTR status) {
    OVERLAPPED* overlapped = out;
    out = nullptr;
    std::thread([=] {
      overlapped->Internal = status;
      SetEvent(overlapped->hEvent);
    }).join();
  }
  static win::TWinNetworkWatch::Api Api() {
    out = nullptr;
    requests = cancels = 0;
    refuse = false;
    times.clear();
    return {&Request, &Cancel};
  }
};

TEST(WinNetworkWatch, TheSystemTakesTheRequestAndTellsNothingWhileNothingChanges) {
  win::TWinNetworkWatch watch;
  EXPECT_TRUE(watch.Watching());
  int notices = 0;
  watch.SetChangeHandler([&] { ++notices; });
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(notices, 0);
}

TEST(WinNetworkWatch, ASignalIsHandledInTheLoopAndAskedForAgain) {
  int notices = 0;
  DWORD thread = 0;
  {
    win::TWinNetworkWatch watch(StandIn::Api());
    ASSERT_TRUE(watch.Watching());
    EXPECT_EQ(StandIn::requests, 1);

    // A change before there is a handler is kept for it.
    StandIn::Complete(0);
    ASSERT_TRUE(PumpUntil([] { return StandIn::requests == 2; }, 5000)) << "not asked for again";
    watch.SetChangeHandler([&] {
      ++notices;
      thread = GetCurrentThreadId();
    });
    EXPECT_EQ(notices, 0) << "told before the loop ran";
    ASSERT_TRUE(PumpUntil([&] { return notices == 1; }, 5000));

    StandIn::Complete(0);
    EXPECT_EQ(notices, 1) << "told on the signalling thread";
    ASSERT_TRUE(PumpUntil([&] { return notices == 2; }, 5000));
    EXPECT_EQ(thread, GetCurrentThreadId());
    EXPECT_EQ(StandIn::requests, 3);
    EXPECT_TRUE(watch.Watching());
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(StandIn::cancels, 0);
  }
  // Going away cancels the request that is out.
  EXPECT_EQ(StandIn::cancels, 1);
}

// A request that completes with an error, or fails at once, is made again
// after a pause that grows while it keeps failing, so the notices do not stop
// for the session and a failing system is not asked in a loop.
TEST(WinNetworkWatch, AFailedRequestIsMadeAgainAfterAGrowingPause) {
  constexpr UINT kFirst = 50;
  int notices = 0;
  win::TWinNetworkWatch watch(StandIn::Api(), kFirst);
  watch.SetChangeHandler([&] { ++notices; });
  ASSERT_EQ(StandIn::requests, 1);

  StandIn::Complete(0xC0000001);  // STATUS_UNSUCCESSFUL
  ASSERT_TRUE(PumpUntil([&] { return !watch.Watching(); }, 5000));
  EXPECT_EQ(notices, 0) << "a failure is no change";
  ASSERT_TRUE(PumpUntil([&] { return watch.Watching(); }, 5000)) << "not asked again";
  EXPECT_EQ(StandIn::requests, 2);
  EXPECT_EQ(notices, 1) << "what changed while nothing was watched is looked at";

  // Failing at once, again and again: each pause twice the one before.
  StandIn::refuse = true;
  StandIn::Complete(0xC0000001);
  PumpUntil([] { return false; }, 1700);  // pauses of 100, 200, 400, 800 ms
  EXPECT_FALSE(watch.Watching());
  const int failed = StandIn::requests - 2;
  EXPECT_GE(failed, 3);
  EXPECT_LE(failed, 6) << "asked in a loop";
  const std::vector<ULONGLONG>& t = StandIn::times;
  ASSERT_GE(t.size(), 5u);
  EXPECT_GT(t[4] - t[3], t[3] - t[2]) << "the pause does not grow";
  EXPECT_EQ(notices, 1);

  // Once the system takes it again, notices come as before and a later
  // failure starts over with the short pause.
  StandIn::refuse = false;
  ASSERT_TRUE(PumpUntil([&] { return watch.Watching(); }, 5000));
  EXPECT_EQ(notices, 2);
  StandIn::Complete(0);
  ASSERT_TRUE(PumpUntil([&] { return notices == 3; }, 5000));
  const int before = StandIn::requests;
  StandIn::Complete(0xC0000001);
  const ULONGLONG failedAt = GetTickCount64();
  ASSERT_TRUE(PumpUntil([&] { return StandIn::requests > before; }, 5000));
  EXPECT_LT(GetTickCount64() - failedAt, 1000u) << "the pause did not start over";
}

// The settings window with a watch: one notice, and the check after the
// settling time on its own window timer, beside the interval's.
TEST(Win32NetworkCheck, TheWindowChecksOnceTheNetworkSettles) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path folder =
      std::filesystem::path(temp) / (L"tessary-netwatch-" + std::to_wstring(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  {
    const HANDLE file = CreateFileW((folder / L"Tessary.ini").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, 0, nullptr);
    const std::string text =
        "[Work]\r\nIPMask=192.0.2.\r\nPrinterName=Lab\r\n[Settings]\r\nBalloonNotify=1\r\n"
        "CheckInterval=3600\r\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
  }
  struct App : ui::TWinApplication {
    std::string path;
    std::vector<std::string> errors;
    std::string ExecutablePath() override { return path; }
    void ShowError(const std::string&, const std::string& text) override { errors.push_back(text); }
  } app;
  app.path = win::Narrow((folder / L"Tessary.exe").wstring());
  fake::InterfaceSource interfaces;
  fake::PrinterService printers;
  printers.printers = {"Office", "Lab"};
  printers.defaultPrinter = "Office";
  fake::NetworkWatch watch;
  {
    ui::TWinNoticeWindow notice(GetModuleHandleW(nullptr));
    ui::TMainWindow window(GetModuleHandleW(nullptr),
                           {interfaces, printers, notice, app, {}, nullptr, &watch});
    app.SetMainWindow(&window);
    window.FormCreate();
    interfaces.entries = {{{192, 0, 2, 10}, {255, 255, 255, 0}, {192, 0, 2, 255}, kIfUp | kIfBroadcast}};
    watch.Notify();
    EXPECT_TRUE(printers.setCalls.empty()) << "checked before the settling time";
    EXPECT_TRUE(PumpUntil([&] { return !printers.setCalls.empty(); }, 5000));
    PumpUntil([] { return false; }, 1200);  // and once only
    EXPECT_EQ(printers.setCalls, std::vector<std::string>{"Lab"});
    EXPECT_TRUE(window.Form().Timer.Enabled());
    EXPECT_TRUE(app.errors.empty());
    app.SetMainWindow(nullptr);
  }
  EXPECT_FALSE(watch.onChange) << "the window took back its handler";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace tessary
