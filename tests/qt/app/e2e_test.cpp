// The real Tessary executable end to end: a virtual desktop with a tray host,
// a private cupsd and a network namespace whose veth line holds the "Work"
// mask. The tray menu is opened with real clicks on the docked icon. What the
// program shows is read from its trace (TESSARY_TRACE), which logs the tray
// tip and the label as the widgets hold them.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LinuxTestKit.h"
#include "RealParts.h"
#include "XDesk.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desk::WindowId;

using testkit::ReadFile;

std::string WithoutCR(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Lines of `text` that begin with `start`.
int LinesStartingWith(const std::string& text, const std::string& start) {
  int count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(start, 0) == 0) ++count;
  return count;
}

using desk::ScreenshotFolder;

class TrayEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    TESSARY_NEED_REAL_PARTS(testkit::CupsUnavailableReason());
    TESSARY_NEED_REAL_PARTS(testkit::NetnsUnavailableReason());
    TESSARY_NEED_REAL_PARTS(desk::DeskUnavailableReason());
    dir_.emplace("qt-e2e");
    cups_.emplace();
    cups_->Start();
    cups_->AddPrinter("HomeInkjet");
    cups_->AddPrinter("WorkLaser");
    cups_->SetServerDefault("HomeInkjet");
    desk_.emplace(dir_->Path(), TrayFromTheStart());
    ns_.emplace();
    ns_->AddVethPair("192.0.2.10/24");
    app_ = dir_->Path() / "app";
    fs::create_directories(app_);
    fs::copy_file(TESSARY_EXECUTABLE, app_ / "Tessary");
  }

  [[nodiscard]] virtual bool TrayFromTheStart() const { return true; }

  void TearDown() override {
    tessary_.reset();
    ns_.reset();
    desk_.reset();
    cups_.reset();
    if (HasFailure() && dir_) std::cerr << "--- trace\n" << Trace();
    dir_.reset();
  }

  // Starts the Tessary in `folder` (the one in app_ by default), its trace
  // going to `log` in the test's folder.
  void StartTessary(std::optional<desk::Child>& child, const fs::path& folder,
                    const std::string& log) {
    child.emplace(std::vector<std::string>{"ip", "netns", "exec", ns_->Name(), "env",
                                           "TESSARY_TRACE=1", "QT_QPA_PLATFORM=xcb",
                                           (folder / "Tessary").string()},
                  dir_->Path() / log);
  }
  void StartTessary() { StartTessary(tessary_, app_, "trace.log"); }

  [[nodiscard]] std::string Trace(const std::string& log = "trace.log") const {
    return ReadFile(dir_->Path() / log);
  }
  [[nodiscard]] bool Traced(const std::string& line, const std::string& log = "trace.log") const {
    return ("\n" + Trace(log)).find("\n" + line + "\n") != std::string::npos;
  }
  [[nodiscard]] fs::path Ini() const { return app_ / "Tessary.ini"; }
  [[nodiscard]] static std::string DefaultPrinter() {
    return testkit::RunTool({"lpstat", "-d"}).out;
  }

  // Opens the tray menu with a real click of `button` on the docked icon and
  // picks the item'th entry with the keyboard (1 "Settings", 2 "Forced
  // Network Check", 3 "Exit"; the separator is passed over).
  void Choose(int button, int item) {
    const auto icon = desk::DockedIcon("Tessary");
    ASSERT_TRUE(icon) << "no tray icon";
    // A window that was not there before: a balloon may go meanwhile.
    const std::vector<WindowId> before = desk::VisibleWindowsOfClass("Tessary");
    desk::Click(*icon, 8, 8, button);
    ASSERT_TRUE(desk::WaitUntil(5s, [&] {
      const auto now = desk::VisibleWindowsOfClass("Tessary");
      return std::any_of(now.begin(), now.end(), [&](const WindowId& w) {
        return std::find(before.begin(), before.end(), w) == before.end();
      });
    })) << "the tray menu did not open";
    std::vector<std::string> keys(static_cast<std::size_t>(item), "Down");
    keys.emplace_back("Return");
    desk::Keys(keys);
  }

  static std::optional<WindowId> Shown(const std::string& title) {
    const auto windows = desk::VisibleWindowsNamed(title);
    if (windows.empty()) return std::nullopt;
    return windows.front();
  }

  std::optional<testkit::TempDir> dir_;
  std::optional<testkit::CupsDaemon> cups_;
  std::optional<desk::VirtualDesk> desk_;
  std::optional<testkit::NetNamespace> ns_;
  std::optional<desk::Child> tessary_;
  fs::path app_;
};

TEST_F(TrayEndToEnd, ForcedCheckFromTheTrayMenuSwitchesTheDefaultAndExitWritesNothing) {
  {
    std::ofstream(Ini(), std::ios::binary)
        << "[Work]\nIPMask=192.0.2.\nPrinterName=WorkLaser\n"
           "[Settings]\nExitOnSwitch=0\nBalloonNotify=0\nCheckInterval=60\n";
  }
  StartTessary();
  ASSERT_TRUE(desk::WaitUntil(15s, [] { return desk::DockedIcon("Tessary").has_value(); }))
      << "no tray icon";

  // Start-up rewrites both profiles entry by entry, which creates the
  // missing "Home" section.
  const std::string rewritten =
      "[Work]\nIPMask=192.0.2.\nPrinterName=WorkLaser\n"
      "[Settings]\nExitOnSwitch=0\nBalloonNotify=0\nCheckInterval=60\n"
      "[Home]\nIPMask=\nPrinterName=\n";
  desk::WaitUntil(10s, [&] { return WithoutCR(ReadFile(Ini())) == rewritten; });
  ASSERT_EQ(WithoutCR(ReadFile(Ini())), rewritten);
  const std::string afterStart = ReadFile(Ini());
  EXPECT_TRUE(Traced("tray tip: Tessary\\nDefault Printer: HomeInkjet"));

  // "Forced Network Check" with the left button. The scheduler is held while
  // the switch runs, so the notice stays up to be photographed.
  cups_->Pause();
  Choose(1, 2);
  std::optional<WindowId> notice;
  desk::WaitUntil(10s, [&] { return (notice = Shown("^PrinterForm$")).has_value(); });
  if (notice) desk::Screenshot(*notice, ScreenshotFolder() / "notice-window.png");
  cups_->Resume();
  ASSERT_TRUE(notice) << "the notice window did not show";

  ASSERT_TRUE(desk::WaitUntil(15s, [&] { return Traced("tray tip: Tessary\\nDefault Printer: WorkLaser"); }))
      << "the tray tip does not name WorkLaser";
  EXPECT_TRUE(Traced("notice: Switching to printer WorkLaser"));
  EXPECT_TRUE(desk::WaitUntil(5s, [&] { return Traced("notice hidden: Switching to printer WorkLaser"); }));
  EXPECT_NE(DefaultPrinter().find("WorkLaser"), std::string::npos) << DefaultPrinter();

  // "Settings" with the right button shows the window naming the new default.
  Choose(3, 1);
  std::optional<WindowId> settings;
  ASSERT_TRUE(desk::WaitUntil(10s, [&] { return (settings = Shown("^Tessary$")).has_value(); }))
      << "the settings window did not show";
  // The window is made at its first showing; its label names the new default.
  EXPECT_TRUE(Traced("PrinterLabel: WorkLaser"));
  EXPECT_FALSE(Traced("PrinterLabel: HomeInkjet"));
  std::this_thread::sleep_for(300ms);  // let it paint
  desk::Screenshot(*settings, ScreenshotFolder() / "settings-window.png");
  EXPECT_EQ(ReadFile(Ini()), afterStart) << "the check or the window wrote the settings file";

  // The icon comes back when the tray host restarts.
  desk_->RestartTrayHost();
  ASSERT_TRUE(desk::WaitUntil(10s, [] { return desk::DockedIcon("Tessary").has_value(); }))
      << "the icon did not come back to the new tray";

  // "Exit" ends the program and writes nothing.
  Choose(1, 3);
  const auto status = tessary_->Wait(10s);
  ASSERT_TRUE(status) << "Exit did not end the program";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(ReadFile(Ini()), afterStart) << "Exit wrote the settings file";
}

// A second start, from another folder, runs no second monitor: it asks the
// running Tessary for its settings window and ends, before reading its own
// settings or asking CUPS anything, also while other connections to the
// running one stay silent. A start after the first has ended, by "Exit" or
// by a crash, runs as usual.
TEST_F(TrayEndToEnd, ASecondStartShowsTheRunningOnesSettingsWindowAndEnds) {
  // Each copy's "Work" profile matches and names another printer; each
  // checks every second.
  const auto writeIni = [](const fs::path& folder, const std::string& printer) {
    std::ofstream(folder / "Tessary.ini", std::ios::binary)
        << "[Work]\nIPMask=192.0.2.\nPrinterName=" << printer
        << "\n[Settings]\nExitOnSwitch=0\nBalloonNotify=1\nCheckInterval=1\n";
  };
  const fs::path other = dir_->Path() / "other";
  fs::create_directories(other);
  fs::copy_file(TESSARY_EXECUTABLE, other / "Tessary");
  writeIni(app_, "WorkLaser");
  writeIni(other, "HomeInkjet");
  const std::string otherIni = ReadFile(other / "Tessary.ini");
  const auto tipNames = [](const std::string& printer) {
    return "tray tip: Tessary\\nDefault Printer: " + printer;
  };

  StartTessary();
  ASSERT_TRUE(desk::WaitUntil(15s, [&] { return Traced(tipNames("WorkLaser")); }))
      << "the first start did not switch to WorkLaser";
  ASSERT_FALSE(Shown("^Tessary$")) << "the settings window showed unasked";

  // Connections that send nothing (as many as its queue takes) hold the
  // running one up no more than the second start's own.
  std::vector<int> silent;
  const fs::path socketPath = fs::path(std::getenv("XDG_RUNTIME_DIR")) / "tessary.sock";
  for (int i = 0; i < 20; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      silent.push_back(fd);
    else
      ::close(fd);
  }
  ASSERT_FALSE(silent.empty()) << "no connection to " << socketPath;

  std::optional<desk::Child> second;
  StartTessary(second, other, "second.log");
  const auto status = second->Wait(5s);
  for (const int fd : silent) ::close(fd);
  ASSERT_TRUE(status) << "the second start did not end";
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(Traced("second start: handed over", "second.log")) << Trace("second.log");
  EXPECT_TRUE(desk::WaitUntil(10s, [] { return Shown("^Tessary$").has_value(); }))
      << "the running Tessary did not show its settings window";
  EXPECT_TRUE(Traced("second start: Settings"));

  // A second monitor would have switched to HomeInkjet and the first one back.
  std::this_thread::sleep_for(2500ms);
  EXPECT_NE(DefaultPrinter().find("WorkLaser"), std::string::npos) << DefaultPrinter();
  EXPECT_EQ(LinesStartingWith(Trace(), "balloon: "), 1) << Trace();
  EXPECT_EQ(LinesStartingWith(Trace("second.log"), "tray tip: "), 0) << "the second start ran start-up";
  EXPECT_EQ(ReadFile(other / "Tessary.ini"), otherIni) << "the second start wrote its settings file";

  // "Exit" ends the first; a start after it runs and switches.
  Choose(1, 3);
  ASSERT_TRUE(tessary_->Wait(10s)) << "Exit did not end the program";
  std::optional<desk::Child> third;
  StartTessary(third, other, "third.log");
  ASSERT_TRUE(desk::WaitUntil(15s, [&] { return Traced(tipNames("HomeInkjet"), "third.log"); }))
      << "a start after the first ended did not run:\n" << Trace("third.log");

  // So does a start after a crash, which leaves the socket behind.
  third->Signal(SIGKILL);
  ASSERT_TRUE(third->Wait(5s));
  StartTessary(tessary_, app_, "fourth.log");
  EXPECT_TRUE(desk::WaitUntil(15s, [&] { return Traced(tipNames("WorkLaser"), "fourth.log"); }))
      << "a start after a crash did not run:\n" << Trace("fourth.log");
}

// A print server that keeps the program waiting (cupsd stopped for 3 s, as
// slow as a remote one): first during start-up, then during a check. Each
// time a second start hands over at once, the running one shows its settings
// window and its tray menu opens; once the server answers, start-up ends and
// the check switches the default.
TEST_F(TrayEndToEnd, WhileTheServerIsSlowLaterStartsAndTheTrayMenuAreAnswered) {
  {
    std::ofstream(Ini(), std::ios::binary)
        << "[Work]\nIPMask=192.0.2.\nPrinterName=WorkLaser\n"
           "[Settings]\nExitOnSwitch=0\nBalloonNotify=0\nCheckInterval=60\n";
  }
  const fs::path other = dir_->Path() / "other";
  fs::create_directories(other);
  fs::copy_file(TESSARY_EXECUTABLE, other / "Tessary");
  int starts = 0;
  const auto secondStartHandsOver = [&] {
    std::optional<desk::Child> second;
    const auto t0 = std::chrono::steady_clock::now();
    const std::string log = "later-" + std::to_string(++starts) + ".log";
    StartTessary(second, other, log);
    const auto status = second->Wait(10s);
    const auto took = std::chrono::steady_clock::now() - t0;
    ASSERT_TRUE(status) << "the later start did not end";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(Traced("second start: handed over", log)) << Trace(log);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    std::cout << "later start " << starts << " handed over in " << ms << " ms\n";
    EXPECT_LT(took, 1s) << "the later start took " << ms << " ms";
  };
  // The tray menu opens and its "Settings" shows the window in front.
  const auto trayMenuOpens = [&] {
    std::this_thread::sleep_for(300ms);  // the window the later start brought up has settled
    Choose(1, 1);
    EXPECT_TRUE(desk::WaitUntil(3s, [] { return Shown("^Tessary$").has_value(); }))
        << "the settings window is not shown";
  };

  // Start-up waits for the printer list.
  cups_->Pause();
  auto paused = std::chrono::steady_clock::now();
  StartTessary();
  ASSERT_TRUE(desk::WaitUntil(15s, [] { return desk::DockedIcon("Tessary").has_value(); }))
      << "no tray icon";
  secondStartHandsOver();
  EXPECT_TRUE(desk::WaitUntil(3s, [] { return Shown("^Tessary$").has_value(); }))
      << "the settings window did not show while start-up waited";
  trayMenuOpens();
  EXPECT_FALSE(Traced("tray tip: Tessary\\nDefault Printer: HomeInkjet")) << "start-up did not wait";
  std::this_thread::sleep_until(paused + 3s);
  cups_->Resume();
  ASSERT_TRUE(desk::WaitUntil(15s, [&] { return Traced("tray tip: Tessary\\nDefault Printer: HomeInkjet"); }))
      << "start-up did not end once the server answered";

  // "Forced Network Check": the switch waits with its notice up.
  cups_->Pause();
  paused = std::chrono::steady_clock::now();
  Choose(1, 2);
  ASSERT_TRUE(desk::WaitUntil(5s, [&] { return Traced("notice: Switching to printer WorkLaser"); }))
      << "the check did not start";
  secondStartHandsOver();
  trayMenuOpens();
  EXPECT_FALSE(Traced("tray tip: Tessary\\nDefault Printer: WorkLaser")) << "the switch did not wait";
  std::this_thread::sleep_until(paused + 3s);
  cups_->Resume();
  ASSERT_TRUE(desk::WaitUntil(15s, [&] { return Traced("tray tip: Tessary\\nDefault Printer: WorkLaser"); }))
      << "the default did not switch once the server answered";
  EXPECT_NE(DefaultPrinter().find("WorkLaser"), std::string::npos) << DefaultPrinter();
  EXPECT_EQ(LinesStartingWith(Trace(), "second start: Settings"), 2) << Trace();

  // "Exit" while a check waits for the default printer ends the program at
  // once and cleanly (with the sanitizers, a leak or a fault on the way out
  // fails the exit status), leaving the call to end with the process.
  cups_->Pause();
  Choose(1, 2);
  std::this_thread::sleep_for(500ms);
  const auto exitChosen = std::chrono::steady_clock::now();
  Choose(1, 3);
  const auto status = tessary_->Wait(10s);
  const auto ended = std::chrono::steady_clock::now() - exitChosen;
  cups_->Resume();
  ASSERT_TRUE(status) << "Exit did not end the program";
  EXPECT_EQ(*status, 0);
  EXPECT_LT(ended, 2s);
  std::cout << "ended " << std::chrono::duration_cast<std::chrono::milliseconds>(ended).count()
            << " ms after Exit was chosen\n";
}

TEST_F(TrayEndToEnd, TheSettingsWindowFirstShowsWithItsFrameCentredOnTheScreen) {
  TESSARY_NEED_REAL_PARTS(desk::WindowManagerUnavailableReason());
  // A window manager frames the window, and the panel takes its strip off
  // the work area: neither may move the window off the screen's centre.
  desk_->StartWindowManager();
  StartTessary();
  ASSERT_TRUE(desk::WaitUntil(15s, [] { return desk::DockedIcon("Tessary").has_value(); }))
      << "no tray icon";
  Choose(1, 1);
  std::optional<WindowId> settings;
  ASSERT_TRUE(desk::WaitUntil(10s, [&] { return (settings = Shown("^Tessary$")).has_value(); }))
      << "the settings window did not show";
  std::optional<desk::Rect> frame;
  const auto centred = [&] {
    frame = desk::FrameGeometry(*settings);
    // The screen is 1024 x 768.
    return frame && frame->width > 634 && std::abs(2 * frame->x + frame->width - 1024) <= 1 &&
           std::abs(2 * frame->y + frame->height - 768) <= 1;
  };
  EXPECT_TRUE(desk::WaitUntil(5s, centred))
      << "frame at " << (frame ? frame->x : -1) << "," << (frame ? frame->y : -1) << " size "
      << (frame ? frame->width : -1) << "x" << (frame ? frame->height : -1);
  desk::Screenshot("root", ScreenshotFolder() / "settings-window-framed.png");
}

}  // namespace
}  // namespace tessary

namespace tessary {
namespace {

class LateTrayEndToEnd : public TrayEndToEnd {
 protected:
  [[nodiscard]] bool TrayFromTheStart() const override { return false; }
};

TEST_F(LateTrayEndToEnd, WithoutATrayTheSettingsWindowShowsAndALateTrayGetsTheIcon) {
  const auto started = std::chrono::steady_clock::now();
  StartTessary();
  ASSERT_TRUE(desk::WaitUntil(10s, [] { return Shown("^Tessary$").has_value(); }))
      << "no tray, and no window either";
  EXPECT_GE(std::chrono::steady_clock::now() - started, 2s) << "it did not wait for a tray";

  desk_->StartTrayHost();
  const auto trayUp = std::chrono::steady_clock::now();
  ASSERT_TRUE(desk::WaitUntil(5s, [] { return desk::DockedIcon("Tessary").has_value(); }))
      << "the late tray did not get the icon";
  EXPECT_LE(std::chrono::steady_clock::now() - trayUp, 2s);
}

}  // namespace
}  // namespace tessary
