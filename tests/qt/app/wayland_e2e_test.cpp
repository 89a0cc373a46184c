// The real Tessary executable end to end on a Wayland desktop: a headless
// sway with waybar's tray (a StatusNotifierItem host) and mako (desktop
// notifications) on a private session bus, a private cupsd and a network
// namespace whose veth line holds the "Work" mask. The desktop and Tessary run
// as the user "nobody". The test judges by what the desktop sees: the items
// the tray's watcher lists, the menu exported to the host, the windows in
// sway's tree, the notifications mako lists and the default printer that
// lpstat reads for that user.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "LinuxTestKit.h"
#include "RealParts.h"
#include "WaylandDesk.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desk::SwayWindow;

using testkit::ReadFile;

using desk::ScreenshotFolder;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// In a WAYLAND_DEBUG=client log: the notice window's surface had a frame
// callback done (the compositor showed that frame) before its toplevel was
// destroyed.
bool NoticeFrameShownBeforeItWent(const std::string& log) {
  const auto find = [&](const std::string& pattern, std::size_t from, std::smatch& m) {
    const std::regex re(pattern);
    auto begin = log.cbegin() + static_cast<std::ptrdiff_t>(std::min(from, log.size()));
    if (!std::regex_search(begin, log.cend(), m, re)) return std::string::npos;
    return static_cast<std::size_t>(m.position(0) + (begin - log.cbegin()));
  };
  std::smatch m;
  const std::size_t titled = find(R"(xdg_toplevel@(\d+)\.set_title\("PrinterForm"\))", 0, m);
  if (titled == std::string::npos) return false;
  const std::string toplevel = m[1];
  // The xdg surface of that toplevel, and the wl_surface under it.
  if (find(R"(xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@)" + toplevel + R"(\))", 0, m) ==
      std::string::npos)
    return false;
  const std::string xdgSurface = m[1];
  if (find(R"(get_xdg_surface\(new id xdg_surface@)" + xdgSurface + R"(, wl_surface@(\d+)\))", 0, m) ==
      std::string::npos)
    return false;
  const std::string surface = m[1];
  const std::size_t gone = find(R"(xdg_toplevel@)" + toplevel + R"(\.destroy\(\))", titled, m);
  // Every frame asked of the surface since it was titled; one done before it went is enough.
  for (std::size_t at = titled;;) {
    at = find(R"(wl_surface@)" + surface + R"(\.frame\(new id wl_callback@(\d+)\))", at, m);
    if (at == std::string::npos || at > gone) return false;
    const std::string callback = m[1];
    std::smatch done;
    const std::size_t doneAt = find(R"(wl_callback@)" + callback + R"(\.done\()", at, done);
    if (doneAt != std::string::npos && doneAt < gone) return true;
    at += 1;
  }
}

class WaylandEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    TESSARY_NEED_REAL_PARTS(testkit::CupsUnavailableReason());
    TESSARY_NEED_REAL_PARTS(testkit::NetnsUnavailableReason());
    TESSARY_NEED_REAL_PARTS(desk::WaylandDeskUnavailableReason());
    dir_.emplace("wl-e2e");
    cups_.emplace();
    cups_->Start();
    cups_->AddPrinter("HomeInkjet");
    cups_->AddPrinter("WorkLaser");
    cups_->SetServerDefault("HomeInkjet");
    ns_.emplace();
    ns_->AddVethPair("192.0.2.10/24");
    desk_.emplace(dir_->Path());
    // Tessary's settings file lives beside it: a folder the user can write.
    // The clicking tool goes there too: the build tree may be where the user
    // cannot reach (a clone in root's home).
    app_ = desk_->UserFolder("app");
    fs::create_directories(app_);
    fs::copy_file(TESSARY_EXECUTABLE, app_ / "Tessary");
    fs::copy_file(TESSARY_WAYLAND_CLICK, app_ / "wayland-click");
    testkit::MustRun({"chown", "-R", "nobody:", app_.string()});
  }

  void TearDown() override {
    tessary_.reset();
    monitor_.reset();
    desk_.reset();
    ns_.reset();
    cups_.reset();
    if (HasFailure() && dir_) {
      std::cerr << "--- trace\n" << Trace();
      for (const char* log : {"sway.log", "waybar.log", "mako.log"})
        std::cerr << "--- " << log << "\n" << ReadFile(dir_->Path() / log);
    }
    dir_.reset();
  }

  void WriteIni(const std::string& text) {
    std::ofstream(Ini(), std::ios::binary) << text;
    testkit::MustRun({"chown", "nobody:", Ini().string()});
  }

  [[nodiscard]] std::vector<std::string> CupsEnv() const {
    return {"CUPS_SERVER=" + cups_->Socket().string()};
  }

  void StartTessary(const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> argv{"ip", "netns", "exec", ns_->Name()};
    std::vector<std::string> env = CupsEnv();
    env.insert(env.end(), {"TESSARY_TRACE=1", "QT_QPA_PLATFORM=wayland"});
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    const auto user = desk_->AsUser({(app_ / "Tessary").string()}, env);
    argv.insert(argv.end(), user.begin(), user.end());
    tessary_.emplace(argv, dir_->Path() / "trace.log");
  }

  // The name Tessary's item has on the bus.
  [[nodiscard]] std::string Item() const {
    return "org.kde.StatusNotifierItem-" + std::to_string(tessary_->Pid()) + "-1";
  }
  [[nodiscard]] bool ItemRegistered() const {
    for (const std::string& item : desk_->RegisteredItems())
      if (item.rfind(Item(), 0) == 0) return true;
    return false;
  }
  [[nodiscard]] std::string ItemProperty(const std::string& name) const {
    return desk_->Property(Item(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", name);
  }
  // Chooses an item of the exported menu as the host does when it is clicked.
  void Click(int id) {
    const auto r = desk_->Call(Item(), "/MenuBar", "com.canonical.dbusmenu.Event",
                               {std::to_string(id), "clicked", "<0>", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  [[nodiscard]] std::optional<SwayWindow> Window(const std::string& title) const {
    for (const SwayWindow& w : desk_->Windows())
      if (w.appId == "tessary" && w.title == title) return w;
    return std::nullopt;
  }
  [[nodiscard]] std::string DefaultPrinter() const {
    return testkit::RunTool(desk_->AsUser({"lpstat", "-d"}, CupsEnv())).out;
  }
  [[nodiscard]] std::string Trace() const { return ReadFile(dir_->Path() / "trace.log"); }
  [[nodiscard]] fs::path Ini() const { return app_ / "Tessary.ini"; }

  // Every Notify call on the bus, as dbus-monitor prints it.
  void MonitorNotifications() {
    monitor_.emplace(desk_->AsUser({"dbus-monitor", "--session",
                                    "type='method_call',interface='org.freedesktop.Notifications',"
                                    "member='Notify'"}),
                     dir_->Path() / "notify.log");
    desk::WaitUntil(5s, [this] { return Contains(ReadFile(dir_->Path() / "notify.log"), "NameAcquired"); });
  }

  std::optional<testkit::TempDir> dir_;
  std::optional<testkit::CupsDaemon> cups_;
  std::optional<testkit::NetNamespace> ns_;
  std::optional<desk::WaylandDesk> desk_;
  std::optional<desk::Child> tessary_;
  std::optional<desk::Child> monitor_;
  fs::path app_;
};

constexpr const char* kBalloonIni =
    "[Work]\nIPMask=192.0.2.\nPrinterName=WorkLaser\n[Home]\nIPMask=\nPrinterName=\n"
    "[Settings]\nExitOnSwitch=0\nBalloonNotify=1\nCheckInterval=60\n";

TEST_F(WaylandEndToEnd, ALeftClickOnTheIconOpensTheMenuThroughTheTrayAndNoStrayWindow) {
  desk_->StartTray();
  desk_->StartNotifications();
  WriteIni(kBalloonIni);
  StartTessary();
  ASSERT_TRUE(desk::WaitUntil(15s, [this] { return ItemRegistered(); }))
      << "the watcher does not list the item";

  // A left click shows the exported menu: the host is told the item is a menu.
  EXPECT_EQ(ItemProperty("ItemIsMenu"), "b true\n");
  EXPECT_EQ(ItemProperty("Menu"), "o \"/MenuBar\"\n");
  EXPECT_EQ(ItemProperty("Status"), "s \"Active\"\n");
  EXPECT_TRUE(desk::WaitUntil(5s, [this] {
    return Contains(ItemProperty("ToolTip"), "\"Tessary\" \"Default Printer: HomeInkjet\"");
  })) << ItemProperty("ToolTip");
  const auto layout = desk_->Call(Item(), "/MenuBar", "com.canonical.dbusmenu.GetLayout",
                                  {"0", "-1", "[]"});
  EXPECT_TRUE(std::regex_search(
      layout.out, std::regex("'label': <'Settings'>.*'label': <'Forced Network Check'>.*"
                             "'type': <'separator'>.*'label': <'Exit'>")))
      << layout.out;

  // Hosts that ask the program to open the menu itself get nothing on
  // Wayland: a menu of its own would be a stray window. Activate is refused,
  // so that a host that calls it on a left click shows the menu instead.
  const auto activate =
      desk_->Call(Item(), "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"20", "15"});
  EXPECT_NE(activate.status, 0);
  EXPECT_TRUE(Contains(activate.err, "org.freedesktop.DBus.Error.UnknownMethod")) << activate.err;
  EXPECT_EQ(desk_->Call(Item(), "/StatusNotifierItem", "org.kde.StatusNotifierItem.ContextMenu",
                        {"20", "15"})
                .status,
            0);
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(desk_->Windows().empty()) << "a window opened";

  // A real left click on the icon in waybar: the tray asks for the exported
  // menu and shows it at the icon; no window of Tessary's opens.
  {
    const fs::path asked = dir_->Path() / "menu-calls.log";
    desk::Child monitor(desk_->AsUser({"dbus-monitor", "--session",
                                       "type='method_call',interface='com.canonical.dbusmenu'"}),
                        asked);
    ASSERT_TRUE(desk::WaitUntil(5s, [&] { return Contains(ReadFile(asked), "NameAcquired"); }));
    const fs::path clickLog = dir_->Path() / "click.log";
    desk::Child click(desk_->AsUser({(app_ / "wayland-click").string(), "16", "15"}), clickLog);
    EXPECT_TRUE(desk::WaitUntil(5s, [&] { return Contains(ReadFile(asked), "member=AboutToShow"); }))
        << "the tray did not open the menu; the click: " << ReadFile(clickLog);
    std::this_thread::sleep_for(500ms);
    desk_->Screenshot(ScreenshotFolder() / "wayland-menu.png");
    EXPECT_TRUE(desk_->Windows().empty()) << "a window opened";
  }

  // "Settings": an ordinary floating window of its own size, not full screen.
  Click(1);
  std::optional<SwayWindow> settings;
  ASSERT_TRUE(desk::WaitUntil(10s, [&] { return (settings = Window("Tessary")).has_value(); }))
      << "the settings window did not show";
  EXPECT_TRUE(settings->floating);
  EXPECT_FALSE(settings->fullscreen);
  EXPECT_LT(settings->width, 800);
  EXPECT_LT(settings->height, 500);
  std::this_thread::sleep_for(300ms);  // let it paint
  desk_->Screenshot(ScreenshotFolder() / "wayland-settings.png");

  // "Exit" ends the program.
  const std::string ini = ReadFile(Ini());
  Click(4);
  const auto status = tessary_->Wait(10s);
  ASSERT_TRUE(status) << "Exit did not end the program";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(ReadFile(Ini()), ini);
}

TEST_F(WaylandEndToEnd, ASwitchIsAnnouncedByANotificationOrByTheNoticeWindow) {
  desk_->StartTray();
  desk_->StartNotifications();
  MonitorNotifications();
  WriteIni(kBalloonIni);
  StartTessary();
  ASSERT_TRUE(desk::WaitUntil(15s, [this] { return ItemRegistered(); }));

  // Balloons on: a desktop notification; the item keeps its icon and tip.
  Click(2);
  ASSERT_TRUE(desk::WaitUntil(10s, [this] { return Contains(DefaultPrinter(), "WorkLaser"); }))
      << DefaultPrinter();
  std::string listed;
  EXPECT_TRUE(desk::WaitUntil(5s, [&] {
    listed = desk_->Notifications();
    return Contains(listed, R"("body":{"type":"s","data":"Switching to printer WorkLaser"})");
  })) << listed;
  EXPECT_TRUE(Contains(listed, R"("app-name":{"type":"s","data":"Tessary"})")) << listed;
  EXPECT_TRUE(Contains(listed, R"("summary":{"type":"s","data":"Tessary"})")) << listed;
  const std::string call = ReadFile(dir_->Path() / "notify.log");
  EXPECT_TRUE(std::regex_search(call, std::regex(R"(string "image-data"\s+variant\s+struct \{\s+int32 48\s+int32 48)")))
      << "no program icon: " << call;
  EXPECT_TRUE(Contains(call, "int32 10000")) << "not shown for 10 s: " << call;
  EXPECT_EQ(ItemProperty("Status"), "s \"Active\"\n");
  EXPECT_TRUE(desk::WaitUntil(5s, [this] {
    return Contains(ItemProperty("ToolTip"), "\"Tessary\" \"Default Printer: WorkLaser\"");
  })) << ItemProperty("ToolTip");
  EXPECT_TRUE(desk_->Windows().empty()) << "a window opened";
  desk_->Screenshot(ScreenshotFolder() / "wayland-notification.png");
  Click(4);
  ASSERT_TRUE(tessary_->Wait(10s));

  // Balloons off: the notice window. A quick switch still waits for the
  // compositor to show a frame of it: the frame's callback is done before the
  // window goes (read from the client's Wayland protocol log).
  WriteIni("[Work]\nIPMask=\nPrinterName=\n[Home]\nIPMask=192.0.2.\nPrinterName=HomeInkjet\n"
           "[Settings]\nExitOnSwitch=0\nBalloonNotify=0\nCheckInterval=60\n");
  StartTessary({"WAYLAND_DEBUG=client"});
  ASSERT_TRUE(desk::WaitUntil(15s, [this] { return ItemRegistered(); }));
  Click(2);
  ASSERT_TRUE(desk::WaitUntil(15s, [this] { return Contains(DefaultPrinter(), "HomeInkjet"); }))
      << DefaultPrinter();
  EXPECT_TRUE(desk::WaitUntil(5s, [this] { return !Window("PrinterForm"); }));
  EXPECT_TRUE(NoticeFrameShownBeforeItWent(Trace()));

  // Held while the printer is written (the scheduler is frozen): a floating
  // strip of its own size. Whether it gets the keyboard is the compositor's
  // choice on Wayland (sway gives it to every new window). "Settings" reads
  // the new default first, so the check that follows decides at once and
  // waits only in the switch.
  testkit::RunTool(desk_->AsUser({"lpoptions", "-d", "WorkLaser"}, CupsEnv()));
  Click(1);
  ASSERT_TRUE(desk::WaitUntil(15s, [this] {
    return Contains(ItemProperty("ToolTip"), "\"Tessary\" \"Default Printer: WorkLaser\"");
  })) << ItemProperty("ToolTip");
  cups_->Pause();
  Click(2);
  std::optional<SwayWindow> notice;
  desk::WaitUntil(10s, [&] { return (notice = Window("PrinterForm")).has_value(); });
  if (notice) {
    std::this_thread::sleep_for(200ms);
    desk_->Screenshot(ScreenshotFolder() / "wayland-notice.png");
  }
  cups_->Resume();
  ASSERT_TRUE(notice) << "the notice window did not show";
  EXPECT_TRUE(notice->floating);
  EXPECT_EQ(notice->width, 432);
  EXPECT_EQ(notice->height, 40);
  ASSERT_TRUE(desk::WaitUntil(15s, [this] { return Contains(DefaultPrinter(), "HomeInkjet"); }))
      << DefaultPrinter();
  EXPECT_TRUE(desk::WaitUntil(5s, [this] { return !Window("PrinterForm"); }));
}

TEST_F(WaylandEndToEnd, ASecondStartShowsTheRunningOnesSettingsWindowAndEnds) {
  desk_->StartTray();
  WriteIni(kBalloonIni);
  StartTessary();
  ASSERT_TRUE(desk::WaitUntil(15s, [this] { return ItemRegistered(); }));

  // The same user starts a copy in another folder.
  const fs::path other = desk_->UserFolder("other");
  fs::create_directories(other);
  fs::copy_file(app_ / "Tessary", other / "Tessary");
  testkit::MustRun({"chown", "-R", "nobody:", other.string()});
  std::vector<std::string> argv{"ip", "netns", "exec", ns_->Name()};
  const auto user = desk_->AsUser({(other / "Tessary").string()}, CupsEnv());
  argv.insert(argv.end(), user.begin(), user.end());
  desk::Child second(argv, dir_->Path() / "second.log");
  const auto status = second.Wait(10s);
  ASSERT_TRUE(status) << "the second start did not end";
  EXPECT_EQ(*status, 0);

  EXPECT_TRUE(desk::WaitUntil(10s, [this] { return Window("Tessary").has_value(); }))
      << "the running one did not show its settings window";
  EXPECT_EQ(desk_->Windows().size(), 1u);
  std::size_t items = 0;
  for (const std::string& item : desk_->RegisteredItems())
    items += item.rfind("org.kde.StatusNotifierItem-", 0) == 0;
  EXPECT_EQ(items, 1u);
  EXPECT_FALSE(fs::exists(other / "Tessary.ini")) << "the second start wrote settings";
  EXPECT_TRUE(tessary_->Running());
}

TEST_F(WaylandEndToEnd, WithoutATrayTheSettingsWindowShowsAndALateTrayGetsTheIcon) {
  desk_->StartNotifications();
  WriteIni(kBalloonIni);
  const auto started = std::chrono::steady_clock::now();
  StartTessary();
  ASSERT_TRUE(desk::WaitUntil(10s, [this] { return Window("Tessary").has_value(); }))
      << "no tray, and no window either";
  EXPECT_GE(std::chrono::steady_clock::now() - started, 2s) << "it did not wait for a tray";
  desk_->Screenshot(ScreenshotFolder() / "wayland-no-tray.png");

  // The panel comes up 5 s after Tessary (autostart racing the panel).
  std::this_thread::sleep_until(started + 5s);
  desk_->StartTray();
  const auto trayUp = std::chrono::steady_clock::now();
  ASSERT_TRUE(desk::WaitUntil(5s, [this] { return ItemRegistered(); }))
      << "the late tray did not get the icon";
  EXPECT_LE(std::chrono::steady_clock::now() - trayUp, 2s);
}

}  // namespace
}  // namespace tessary
