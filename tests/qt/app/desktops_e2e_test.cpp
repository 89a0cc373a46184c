// The real Tessary executable end to end on GNOME Shell (nested Wayland
// compositor on Xvfb) with the AppIndicator extension, on KDE Plasma on
// Wayland (kwin_wayland nested on Xvfb, plasmashell's panel) and on KWin X11,
// with a private cupsd and a network namespace whose veth line holds the
// "Work" mask. The desktop and Tessary run as the user "nobody". The tests
// judge by what the desktop shows: the icon in its panel and that icon's
// menu, opened by real clicks; the compositor's windows, their minimised and
// focus states; the items the watcher lists; the default printer lpstat reads.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "DesktopSession.h"
#include "LinuxTestKit.h"
#include "RealParts.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desk::ScreenshotFolder;
using desk::ShellWindow;
using testkit::ReadFile;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

constexpr const char* kIni =
    "[Work]\nIPMask=192.0.2.\nPrinterName=WorkLaser\n[Home]\nIPMask=\nPrinterName=\n"
    "[Settings]\nExitOnSwitch=0\nBalloonNotify=1\nCheckInterval=60\n";

// The parts every desktop's test has: a private cupsd with two printers, the
// namespace with the "Work" line, the desktop, Tessary as its user.
class DesktopEndToEnd : public ::testing::Test {
 protected:
  DesktopEndToEnd(desk::Desktop desktop, std::string name, std::string desktopLog)
      : desktop_(desktop), name_(std::move(name)), desktopLog_(std::move(desktopLog)) {}

  void SetUp() override {
    TESSARY_NEED_REAL_PARTS(testkit::CupsUnavailableReason());
    TESSARY_NEED_REAL_PARTS(testkit::NetnsUnavailableReason());
    TESSARY_NEED_REAL_PARTS(desk::DesktopUnavailableReason(desktop_));
    dir_.emplace(name_);
    cups_.emplace();
    cups_->Start();
    cups_->AddPrinter("HomeInkjet");
    cups_->AddPrinter("WorkLaser");
    cups_->SetServerDefault("HomeInkjet");
    ns_.emplace();
    ns_->AddVethPair("192.0.2.10/24");
  }

  void StartDesk(bool appIndicator = true, bool xwayland = false) {
    desk_.emplace(dir_->Path(), desktop_, appIndicator, xwayland);
    app_ = desk_->UserFolder("app");
    fs::create_directories(app_);
    fs::copy_file(TESSARY_EXECUTABLE, app_ / "Tessary");
    std::ofstream(app_ / "Tessary.ini", std::ios::binary) << kIni;
    testkit::MustRun({"chown", "-R", "nobody:", app_.string()});
  }

  void TearDown() override {
    second_.reset();
    tessary_.reset();
    desk_.reset();
    ns_.reset();
    cups_.reset();
    if (HasFailure() && dir_) {
      std::cerr << "--- trace\n" << ReadFile(dir_->Path() / "trace.log");
      std::cerr << "--- " << desktopLog_ << "\n" << ReadFile(dir_->Path() / desktopLog_);
    }
    dir_.reset();
  }

  [[nodiscard]] std::vector<std::string> CupsEnv() const {
    return {"CUPS_SERVER=" + cups_->Socket().string()};
  }
  [[nodiscard]] std::vector<std::string> InNamespace(const std::vector<std::string>& argv) const {
    std::vector<std::string> out{"ip", "netns", "exec", ns_->Name()};
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
  }
  // On the shell's Wayland display, or as an X11 client of its Xwayland.
  void StartTessary(bool x11 = false) {
    std::vector<std::string> env = CupsEnv();
    env.insert(env.end(),
               {"TESSARY_TRACE=1", x11 ? "QT_QPA_PLATFORM=xcb" : "QT_QPA_PLATFORM=wayland"});
    if (x11) env.insert(env.end(), desk_->XwaylandEnv().begin(), desk_->XwaylandEnv().end());
    tessary_.emplace(InNamespace(desk_->AsUser({(app_ / "Tessary").string()}, env)),
                     dir_->Path() / "trace.log");
  }
  // Once "Exit" was chosen: a new start with balloons off and the "Home"
  // mask. The scheduler is held only once that start has read its printers,
  // so that the check waits in the switch and not behind start-up (which
  // refuses it).
  void RestartWithTheNoticeAndHoldTheScheduler() {
    ASSERT_TRUE(tessary_->Wait(10s));
    std::ofstream(app_ / "Tessary.ini", std::ios::binary | std::ios::trunc)
        << "[Work]\nIPMask=\nPrinterName=\n[Home]\nIPMask=192.0.2.\nPrinterName=HomeInkjet\n"
           "[Settings]\nExitOnSwitch=0\nBalloonNotify=0\nCheckInterval=60\n";
    StartTessary();
    ASSERT_TRUE(desk::WaitUntil(20s, [this] { return ItemListed(); }));
    ASSERT_TRUE(desk::WaitUntil(60s, [this] {
      const std::string trace = ReadFile(dir_->Path() / "trace.log");
      return trace.find("start-up: done") != trace.rfind("start-up: done");
    }));
    cups_->Pause();
  }

  // A second start from another folder, which ends once it has handed over.
  void StartSecond() {
    const fs::path other = desk_->UserFolder("other");
    fs::create_directories(other);
    fs::copy_file(app_ / "Tessary", other / "Tessary", fs::copy_options::overwrite_existing);
    testkit::MustRun({"chown", "-R", "nobody:", other.string()});
    second_.emplace(InNamespace(desk_->AsUser({(other / "Tessary").string()}, CupsEnv())),
                    dir_->Path() / "second.log");
    const auto status = second_->Wait(15s);
    ASSERT_TRUE(status) << "the second start did not end";
    EXPECT_EQ(*status, 0);
  }

  [[nodiscard]] std::string DefaultPrinter() const {
    return testkit::RunTool(desk_->AsUser({"lpstat", "-d"}, CupsEnv())).out;
  }
  [[nodiscard]] std::string Item() const {
    return "StatusNotifierItem-" + std::to_string(tessary_->Pid()) + "-1";
  }
  [[nodiscard]] bool ItemListed() const {
    for (const std::string& item : desk_->RegisteredItems())
      if (Contains(item, Item())) return true;
    return false;
  }
  [[nodiscard]] std::optional<ShellWindow> Window(const std::string& title) const {
    for (const ShellWindow& w : desk_->Windows())
      if (w.title == title) return w;
    return std::nullopt;
  }
  // Its windows, menus included (X11 names the class "Tessary").
  [[nodiscard]] std::size_t TessaryWindows() const {
    std::size_t n = 0;
    for (const ShellWindow& w : desk_->Windows())
      n += w.wmClass == "tessary" || w.wmClass == "Tessary";
    return n;
  }
  [[nodiscard]] std::string WindowsText() const {
    std::string out;
    for (const ShellWindow& w : desk_->Windows())
      out += w.wmClass + "|" + w.title + (w.minimized ? " minimised" : "") +
             (w.focused ? " focused" : "") + (w.shown ? " shown" : "") +
             (w.menu ? " menu" : "") + (w.notification ? " notification" : "") + "; ";
    return out;
  }
  // Polls until the window named `title` is there, shown and not minimised,
  // and (`active`) the one with the focus.
  [[nodiscard]] bool ShownInFront(const std::string& title, bool active = true) const {
    return desk::WaitUntil(15s, [&] {
      const auto w = Window(title);
      return w && !w->minimized && w->shown && (w->focused || !active);
    });
  }

  desk::Desktop desktop_;
  std::string name_;
  std::string desktopLog_;
  std::optional<testkit::TempDir> dir_;
  std::optional<testkit::CupsDaemon> cups_;
  std::optional<testkit::NetNamespace> ns_;
  std::optional<desk::DesktopSession> desk_;
  std::optional<desk::Child> tessary_;
  std::optional<desk::Child> second_;
  fs::path app_;
};

class GnomeEndToEnd : public DesktopEndToEnd {
 protected:
  GnomeEndToEnd() : DesktopEndToEnd(desk::Desktop::Gnome, "gnome-e2e", "shell.log") {}

  // A real click on the icon in the panel, then on the menu's `label`.
  void Choose(const std::string& label) {
    // The panel places a new icon with an animation, and a busy shell may
    // lose a click: the icon is looked up again for each of a few tries.
    std::optional<std::pair<int, int>> item;
    for (int attempt = 0; attempt < 3 && !item; ++attempt) {
      std::optional<std::pair<int, int>> icon;
      ASSERT_TRUE(desk::WaitUntil(20s, [&] { return (icon = desk_->PanelIcon(Item())).has_value(); }))
          << "no icon in the panel";
      std::this_thread::sleep_for(500ms);
      icon = desk_->PanelIcon(Item());
      if (!icon) continue;
      desk_->Click(icon->first, icon->second);
      desk::WaitUntil(5s, [&] { return (item = desk_->MenuItem(Item(), label)).has_value(); });
    }
    ASSERT_TRUE(item) << "a left click opened no menu";
    desk_->Click(item->first, item->second);
  }
};

TEST_F(GnomeEndToEnd, TheSettingsWindowComesBackFromMinimisedThroughTheTrayAndASecondStart) {
  StartDesk(true);
  StartTessary();
  ASSERT_TRUE(desk::WaitUntil(20s, [this] { return ItemListed(); }))
      << "the watcher does not list the item";

  // A left click opens the exported menu at once; "Settings" shows the
  // window in front.
  Choose("Settings");
  ASSERT_TRUE(desk::WaitUntil(15s, [this] {
    const auto w = Window("Tessary");
    return w && w->shown && w->focused;
  })) << WindowsText();
  desk_->Screenshot(ScreenshotFolder() / "gnome-settings.png");

  // A double click on the icon: the extension calls Activate, which the item
  // refuses; no menu of Tessary's own and no other window.
  (void)desk_->Eval("global.display.focus_window.minimize(); true");
  ASSERT_TRUE(desk::WaitUntil(5s, [this] { return Window("Tessary")->minimized; })) << WindowsText();
  const auto icon = desk_->PanelIcon(Item());
  ASSERT_TRUE(icon);
  desk_->Click(icon->first, icon->second, 2);
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(Window("Tessary")->minimized) << WindowsText();
  EXPECT_EQ(TessaryWindows(), 1u) << WindowsText();
  (void)desk_->Eval("Main.panel.menuManager.activeMenu?.close(); true");

  // Minimised, "Settings" brings it back to the front: the extension hands
  // the item an activation token before the click.
  Choose("Settings");
  EXPECT_TRUE(desk::WaitUntil(15s, [this] {
    const auto w = Window("Tessary");
    return w && !w->minimized && w->shown && w->focused;
  })) << "from the tray: " << WindowsText();

  // Minimised again, a second start brings it back.
  (void)desk_->Eval("global.display.focus_window.minimize(); true");
  ASSERT_TRUE(desk::WaitUntil(5s, [this] { return Window("Tessary")->minimized; })) << WindowsText();
  ASSERT_NO_FATAL_FAILURE(StartSecond());
  EXPECT_TRUE(desk::WaitUntil(15s, [this] {
    const auto w = Window("Tessary");
    return w && !w->minimized && w->shown;
  })) << "from a second start: " << WindowsText();
  EXPECT_EQ(TessaryWindows(), 1u) << WindowsText();
  EXPECT_TRUE(tessary_->Running());
}

TEST_F(GnomeEndToEnd, OnXwaylandADoubleClickOnTheIconDoesNothingAndASingleClickOpensTheMenu) {
  TESSARY_NEED_REAL_PARTS(testkit::RunTool({"sh", "-c", "command -v Xwayland"}).status == 0
                              ? ""
                              : "Xwayland is not installed");
  StartDesk(true, true);
  StartTessary(true);
  ASSERT_TRUE(desk::WaitUntil(20s, [this] { return ItemListed(); }))
      << "the watcher does not list the item";
  std::optional<std::pair<int, int>> icon;
  ASSERT_TRUE(desk::WaitUntil(20s, [&] { return (icon = desk_->PanelIcon(Item())).has_value(); }))
      << "no icon in the panel";
  std::this_thread::sleep_for(500ms);  // the panel's animation
  icon = desk_->PanelIcon(Item());
  ASSERT_TRUE(icon);

  // The extension calls Activate on a double click; the item refuses it, so
  // no menu of Tessary's own opens and no window either. (The first press
  // opens the extension's menu while the extension does not yet know.)
  for (int round = 0; round < 2; ++round) {
    desk_->Click(icon->first, icon->second, 2);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(TessaryWindows(), 0u) << "round " << round << ": " << WindowsText();
    (void)desk_->Eval("Main.panel.menuManager.activeMenu?.close(); true");
    desk::WaitUntil(5s, [this] { return !desk_->MenuOpen(Item()); });
  }

  // A single click opens the exported menu in the panel; "Settings" shows
  // the window, an X11 client of the shell's Xwayland. Clicked again, at
  // the icon found anew, when the extension dropped and took the item back
  // meanwhile (its own race), as Choose does.
  std::optional<std::pair<int, int>> settings;
  for (int attempt = 0; attempt < 3 && !settings; ++attempt) {
    if (attempt > 0 && !desk::WaitUntil(20s, [&] { return (icon = desk_->PanelIcon(Item())).has_value(); }))
      continue;
    desk_->Click(icon->first, icon->second);
    desk::WaitUntil(5s, [&] { return (settings = desk_->MenuItem(Item(), "Settings")).has_value(); });
  }
  ASSERT_TRUE(settings) << "a single click opened no menu";
  EXPECT_EQ(TessaryWindows(), 0u) << WindowsText();
  desk_->Screenshot(ScreenshotFolder() / "gnome-x11-menu.png");
  desk_->Click(settings->first, settings->second);
  ASSERT_TRUE(desk::WaitUntil(15s, [this] {
    const auto w = Window("Tessary");
    return w && w->shown;
  })) << WindowsText();
  EXPECT_EQ(desk_->Eval("global.get_window_actors().map(a => a.meta_window)"
                        ".filter(w => w.get_title() === 'Tessary')"
                        ".map(w => w.get_client_type() === Meta.WindowClientType.X11).join()"),
            "true")
      << "not an X11 window";

  // A host that asks the item for its menu gets Tessary's own on X11: the
  // count above would have seen it.
  EXPECT_EQ(desk_->Call("org.kde." + Item(), "/StatusNotifierItem",
                        "org.kde.StatusNotifierItem.ContextMenu",
                        {std::to_string(icon->first), std::to_string(icon->second)})
                .status,
            0);
  EXPECT_TRUE(desk::WaitUntil(5s, [this] { return TessaryWindows() == 2; })) << WindowsText();
}

TEST_F(GnomeEndToEnd, ASwitchIsAnnouncedByTheShellsNotificationOrByTheNoticeWindow) {
  StartDesk(true);
  StartTessary();
  ASSERT_TRUE(desk::WaitUntil(20s, [this] { return ItemListed(); }));
  Choose("Forced Network Check");
  ASSERT_TRUE(desk::WaitUntil(15s, [this] { return Contains(DefaultPrinter(), "WorkLaser"); }))
      << DefaultPrinter();
  std::string shown;
  EXPECT_TRUE(desk::WaitUntil(10s, [&] {
    shown = desk_->Notifications();
    return Contains(shown, "Tessary / Switching to printer WorkLaser");
  })) << shown;
  desk_->Screenshot(ScreenshotFolder() / "gnome-notification.png");
  EXPECT_EQ(TessaryWindows(), 0u) << WindowsText();

  // Balloons off: the notice window, on screen while the printer is written
  // (the scheduler is held). GNOME gives it the keyboard, as it does every
  // new window: Wayland has no way for a window to decline it.
  Choose("Exit");
  ASSERT_NO_FATAL_FAILURE(RestartWithTheNoticeAndHoldTheScheduler());
  Choose("Forced Network Check");
  std::optional<ShellWindow> notice;
  desk::WaitUntil(15s, [&] {
    notice = Window("PrinterForm");
    return notice && notice->shown;
  });
  const std::string during = WindowsText();
  if (notice) desk_->Screenshot(ScreenshotFolder() / "gnome-notice.png");
  cups_->Resume();
  ASSERT_TRUE(notice && notice->shown) << during;
  EXPECT_EQ(notice->width, 432);
  EXPECT_EQ(notice->height, 40);
  EXPECT_TRUE(desk::WaitUntil(15s, [this] { return Contains(DefaultPrinter(), "HomeInkjet"); }));
  EXPECT_TRUE(desk::WaitUntil(10s, [this] { return !Window("PrinterForm"); })) << WindowsText();
}

TEST_F(GnomeEndToEnd, AnExtensionThatStartsLateOrIsTurnedOffAndOnShowsTheIcon) {
  StartDesk(false);
  StartTessary();
  // No tray: the settings window shows.
  EXPECT_TRUE(desk::WaitUntil(20s, [this] { return Window("Tessary").has_value(); }))
      << WindowsText();
  for (int round = 0; round < 3; ++round) {
    desk_->SetAppIndicator(true);
    EXPECT_TRUE(desk::WaitUntil(20s, [this] { return desk_->PanelIcon(Item()).has_value(); }))
        << "round " << round << ": no icon in the panel";
    // The extension drops items a moment after it took them: the icon stays.
    std::this_thread::sleep_for(4s);
    EXPECT_TRUE(ItemListed()) << "round " << round;
    EXPECT_TRUE(desk_->PanelIcon(Item()).has_value()) << "round " << round << ": the icon went";
    desk_->SetAppIndicator(false);
    EXPECT_TRUE(desk::WaitUntil(20s, [this] { return !desk_->PanelIcon(Item()).has_value(); }));
  }
}

// KWin, Plasma's window manager, on X11: the notice window while another
// program is active. The check is set off by a new address in the namespace.
class KWinEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    TESSARY_NEED_REAL_PARTS(testkit::CupsUnavailableReason());
    TESSARY_NEED_REAL_PARTS(testkit::NetnsUnavailableReason());
    TESSARY_NEED_REAL_PARTS(desk::DesktopUnavailableReason(desk::Desktop::KWinX11));
    dir_.emplace("kwin-e2e");
    cups_.emplace();
    cups_->Start();
    cups_->AddPrinter("HomeInkjet");
    cups_->AddPrinter("WorkLaser");
    cups_->SetServerDefault("HomeInkjet");
    ns_.emplace();
    link_ = ns_->AddVethPair();
    desk_.emplace(dir_->Path(), desk::Desktop::KWinX11);
    const fs::path app = desk_->UserFolder("app");
    fs::create_directories(app);
    fs::copy_file(TESSARY_EXECUTABLE, app / "Tessary");
    std::ofstream(app / "Tessary.ini", std::ios::binary)
        << "[Work]\nIPMask=192.0.2.\nPrinterName=WorkLaser\n[Home]\nIPMask=\nPrinterName=\n"
           "[Settings]\nExitOnSwitch=0\nBalloonNotify=0\nCheckInterval=3600\n";
    testkit::MustRun({"chown", "-R", "nobody:", app.string()});
    std::vector<std::string> argv{"ip", "netns", "exec", ns_->Name()};
    const auto user = desk_->AsUser({(app / "Tessary").string()},
                                    {"CUPS_SERVER=" + cups_->Socket().string(), "TESSARY_TRACE=1",
                                     "QT_QPA_PLATFORM=xcb"});
    argv.insert(argv.end(), user.begin(), user.end());
    tessary_.emplace(argv, dir_->Path() / "trace.log");
  }

  void TearDown() override {
    other_.reset();
    tessary_.reset();
    desk_.reset();
    ns_.reset();
    cups_.reset();
    if (HasFailure() && dir_) {
      std::cerr << "--- trace\n" << ReadFile(dir_->Path() / "trace.log");
      std::cerr << "--- kwin.log\n" << ReadFile(dir_->Path() / "kwin.log");
    }
    dir_.reset();
  }

  [[nodiscard]] std::string DefaultPrinter() const {
    return testkit::RunTool(desk_->AsUser({"lpstat", "-d"}, {"CUPS_SERVER=" + cups_->Socket().string()})).out;
  }

  std::optional<testkit::TempDir> dir_;
  std::optional<testkit::CupsDaemon> cups_;
  std::optional<testkit::NetNamespace> ns_;
  std::optional<desk::DesktopSession> desk_;
  std::optional<desk::Child> tessary_;
  std::optional<desk::Child> other_;
  std::string link_;
};

TEST_F(KWinEndToEnd, TheNoticeShowsWhileAnotherProgramIsActiveWithoutATaskButtonOrTheFocus) {
  // With no tray Tessary shows its settings window; then another program
  // becomes the active one.
  ASSERT_TRUE(desk::WaitUntil(20s, [this] { return !desk_->ViewableWindows("^Tessary$").empty(); }))
      << "Tessary did not start";
  other_.emplace(desk_->AsUser({"xmessage", "-title", "Another program", "-geometry", "+40+40",
                                "Another program is active"}),
                 dir_->Path() / "xmessage.log");
  std::vector<std::string> other;
  ASSERT_TRUE(desk::WaitUntil(15s, [&] {
    other = desk_->ViewableWindows("^Another program$");
    return !other.empty();
  }));
  desk_->Run({"xdotool", "windowactivate", "--sync", other.front()});
  ASSERT_TRUE(desk::WaitUntil(10s, [&] {
    return desk_->ActiveWindow() == other.front();
  })) << "active: " << desk_->ActiveWindow() << ", xmessage: " << other.front();

  // The printer is written while the scheduler is held: the notice stays up.
  cups_->Pause();
  ns_->IpBatch({"address add 192.0.2.10/24 dev " + link_});
  std::vector<std::string> notice;
  desk::WaitUntil(15s, [&] {
    notice = desk_->ViewableWindows("^PrinterForm$");
    return !notice.empty();
  });
  const std::string active = desk_->ActiveWindow();
  const auto managed = desk_->ManagedWindows();
  if (!notice.empty()) desk_->Screenshot(ScreenshotFolder() / "kwin-notice.png");
  cups_->Resume();
  ASSERT_FALSE(notice.empty()) << "the notice window was not on screen";
  EXPECT_EQ(active, other.front()) << "the notice took the focus";
  for (const std::string& w : managed) EXPECT_NE(w, notice.front()) << "the notice is a task";
  EXPECT_TRUE(desk::WaitUntil(15s, [this] { return Contains(DefaultPrinter(), "WorkLaser"); }))
      << DefaultPrinter();
  EXPECT_TRUE(desk::WaitUntil(10s, [this] { return desk_->ViewableWindows("^PrinterForm$").empty(); }));
}

// KDE Plasma on Wayland: kwin_wayland nested on Xvfb, kded's watcher and
// plasmashell's panel, tray and notifications. KWin's window list, read by a
// KWin script, is the judge; the icon is found by its green in a screenshot
// of the panel and clicked through the Xvfb display.
class PlasmaEndToEnd : public DesktopEndToEnd {
 protected:
  PlasmaEndToEnd() : DesktopEndToEnd(desk::Desktop::PlasmaWayland, "plasma-e2e", "plasma.log") {}

  // The green of Tessary's icon (the arrow); the tray's own icons are grey.
  static bool Green(int r, int g, int b) { return g > r + 50 && g > b + 30; }

  [[nodiscard]] bool MenuOpen() const {
    for (const ShellWindow& w : desk_->Windows())
      if (w.menu && w.wmClass == "plasmashell") return true;
    return false;
  }

  // A real left click on the icon in Plasma's panel opens the menu that the
  // panel draws (a popup menu window of plasmashell's in KWin's list); `keys`
  // then choose in it, as a user's arrow keys and Return do.
  void Choose(const std::vector<std::string>& keys) {
    std::optional<std::pair<int, int>> icon;
    ASSERT_TRUE(desk::WaitUntil(20s, [&] { return (icon = desk_->PanelPixels(Green)).has_value(); }))
        << "no icon in the panel";
    // The panel may still be moving the icon into its place.
    std::this_thread::sleep_for(1s);
    bool open = false;
    for (int attempt = 0; attempt < 3 && !open; ++attempt) {
      icon = desk_->PanelPixels(Green);
      ASSERT_TRUE(icon) << "the icon went from the panel";
      desk_->Click(icon->first, icon->second);
      open = desk::WaitUntil(5s, [&] { return MenuOpen(); });
    }
    ASSERT_TRUE(open) << "a left click opened no menu: " << WindowsText();
    desk_->Screenshot(ScreenshotFolder() / "plasma-menu.png");
    desk_->Keys(keys);
  }
};

const std::vector<std::string> kSettings{"Down", "Return"};
const std::vector<std::string> kCheck{"Down", "Down", "Return"};
const std::vector<std::string> kExit{"Up", "Return"};

TEST_F(PlasmaEndToEnd, TheIconsMenuAndASecondStartBringTheSettingsWindowBackFromMinimised) {
  StartDesk();
  StartTessary();
  ASSERT_TRUE(desk::WaitUntil(20s, [this] { return ItemListed(); }))
      << "the watcher does not list the item";
  EXPECT_EQ(TessaryWindows(), 0u) << "a window beside the tray: " << WindowsText();

  ASSERT_NO_FATAL_FAILURE(Choose(kSettings));
  ASSERT_TRUE(ShownInFront("Tessary")) << WindowsText();
  desk_->Screenshot(ScreenshotFolder() / "plasma-settings.png");

  // Minimised through KWin, "Settings" brings it back to the front: Plasma
  // hands the item an activation token before the menu's event, with which
  // the window itself comes back (without one it would be shown anew).
  const std::string id = Window("Tessary")->id;
  desk_->Minimize("Tessary");
  ASSERT_TRUE(desk::WaitUntil(5s, [this] { return Window("Tessary")->minimized; })) << WindowsText();
  ASSERT_NO_FATAL_FAILURE(Choose(kSettings));
  EXPECT_TRUE(ShownInFront("Tessary")) << "from the tray: " << WindowsText();
  EXPECT_EQ(Window("Tessary")->id, id) << "a new window: the activation token went unused";

  // And a second start.
  desk_->Minimize("Tessary");
  ASSERT_TRUE(desk::WaitUntil(5s, [this] { return Window("Tessary")->minimized; })) << WindowsText();
  ASSERT_NO_FATAL_FAILURE(StartSecond());
  EXPECT_TRUE(ShownInFront("Tessary")) << "from a second start: " << WindowsText();
  EXPECT_EQ(TessaryWindows(), 1u) << WindowsText();
  EXPECT_TRUE(tessary_->Running());
}

TEST_F(PlasmaEndToEnd, AStartWhileThePanelIsDownShowsTheSettingsWindow) {
  StartDesk();
  desk_->CrashPanel();
  // kded's watcher outlives the panel and still says a host is there.
  EXPECT_TRUE(Contains(desk_->Property("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                       "org.kde.StatusNotifierWatcher",
                                       "IsStatusNotifierHostRegistered"),
                       "true"));
  StartTessary();
  EXPECT_TRUE(ShownInFront("Tessary", false)) << WindowsText();
  EXPECT_TRUE(tessary_->Running());
}

TEST_F(PlasmaEndToEnd, ASwitchIsAnnouncedByPlasmasNotificationOrByTheNoticeWindow) {
  StartDesk();
  StartTessary();
  ASSERT_TRUE(desk::WaitUntil(20s, [this] { return ItemListed(); }));
  const auto notifications = [this] {
    std::size_t n = 0;
    for (const ShellWindow& w : desk_->Windows()) n += w.notification && w.shown;
    return n;
  };
  EXPECT_EQ(notifications(), 0u) << WindowsText();
  ASSERT_NO_FATAL_FAILURE(Choose(kCheck));
  ASSERT_TRUE(desk::WaitUntil(15s, [this] { return Contains(DefaultPrinter(), "WorkLaser"); }))
      << DefaultPrinter();
  // plasmashell is the notification server: its popup is a window of its own.
  EXPECT_TRUE(desk::WaitUntil(10s, [&] { return notifications() > 0; })) << WindowsText();
  desk_->Screenshot(ScreenshotFolder() / "plasma-notification.png");
  EXPECT_EQ(TessaryWindows(), 0u) << WindowsText();

  // Balloons off: the notice window, on screen while the printer is written
  // (the scheduler is held).
  ASSERT_NO_FATAL_FAILURE(Choose(kExit));
  ASSERT_NO_FATAL_FAILURE(RestartWithTheNoticeAndHoldTheScheduler());
  ASSERT_NO_FATAL_FAILURE(Choose(kCheck));
  std::optional<ShellWindow> notice;
  desk::WaitUntil(15s, [&] {
    notice = Window("PrinterForm");
    return notice && notice->shown;
  });
  const std::string during = WindowsText();
  if (notice) desk_->Screenshot(ScreenshotFolder() / "plasma-notice.png");
  cups_->Resume();
  ASSERT_TRUE(notice && notice->shown) << during;
  EXPECT_EQ(notice->width, 432);
  EXPECT_EQ(notice->height, 40);
  // Wayland lets no ordinary window decline the focus: what KWin does with it
  // is recorded, not judged.
  RecordProperty("windows_during_notice", during);
  std::cerr << "KWin during the notice: " << during << "\n";
  EXPECT_TRUE(desk::WaitUntil(15s, [this] { return Contains(DefaultPrinter(), "HomeInkjet"); }));
  EXPECT_TRUE(desk::WaitUntil(10s, [this] { return !Window("PrinterForm"); })) << WindowsText();
  RecordProperty("windows_after_notice", WindowsText());
  std::cerr << "KWin after the notice: " << WindowsText() << "\n";
}

}  // namespace
}  // namespace tessary
