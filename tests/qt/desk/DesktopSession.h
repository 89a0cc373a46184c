#pragma once
// Full desktops for the end-to-end tests, each on Xvfb with private session
// and system buses, as the unprivileged user "nobody":
// - GNOME Shell as a nested Wayland compositor in a window of Xvfb, with the
//   AppIndicator extension (its StatusNotifierItem watcher and host) and the
//   shell's notification service. What the shell shows is read from the
//   shell itself (org.gnome.Shell.Eval, which a small test extension opens);
//   clicks go through the Xvfb display.
// - KWin on X11 (Plasma's window manager), read with xprop and xwininfo.
// - KDE Plasma on Wayland: kwin_wayland nested in a window of Xvfb, kded5
//   with its StatusNotifierItem watcher, the activity manager and plasmashell
//   (panel, tray host, notification server). What KWin shows is read by KWin
//   scripts loaded over the bus; the panel by a screenshot; clicks and keys
//   go through the Xvfb display.
// Everything started here ends with the object.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "LinuxTestKit.h"
#include "XDesk.h"

namespace tessary::desk {

enum class Desktop { Gnome, KWinX11, PlasmaWayland };

// Why the desktop cannot be had on this machine, or empty when it can.
std::string DesktopUnavailableReason(Desktop desktop);

// A window as the shell has it.
struct ShellWindow {
  std::string wmClass;
  std::string title;
  bool minimized = false;
  bool focused = false;
  bool skipTaskbar = false;
  bool shown = false;  // mapped and not minimised
  int width = 0, height = 0;
  bool menu = false;          // a popup menu (Plasma)
  bool notification = false;  // a notification's popup (Plasma)
  std::string id;              // KWin's own id of the window (Plasma)
};

class DesktopSession {
 public:
  // Starts the buses, Xvfb and the desktop; `folder` must exist (it is
  // opened to the user). `appIndicator`: GNOME with the AppIndicator
  // extension turned on. `xwayland`: GNOME with its X server for X11 programs.
  DesktopSession(const std::filesystem::path& folder, Desktop desktop, bool appIndicator = true,
                 bool xwayland = false);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // Turns the AppIndicator extension on or off, as the Extensions app does.
  void SetAppIndicator(bool on);

  // Plasma: the value of a KWin script's `body` (the body of a function
  // whose result is printed as text), nullopt when KWin did not run it.
  [[nodiscard]] std::optional<std::string> KWinScript(const std::string& body) const;
  // Plasma: minimises, through KWin, the windows named `title`.
  void Minimize(const std::string& title) const;
  // Plasma: the middle of the pixels of the panel for which `match` holds,
  // or nullopt when none does.
  [[nodiscard]] std::optional<std::pair<int, int>> PanelPixels(
      const std::function<bool(int r, int g, int b)>& match) const;
  // Plasma: ends plasmashell as a crash does; kded's watcher stays.
  void CrashPanel();
  // Keys typed through the Xvfb display (xdotool's names).
  void Keys(const std::vector<std::string>& keys) const;

  [[nodiscard]] std::filesystem::path UserFolder(const std::string& name) const;
  // The environment that makes a program an X11 client of the shell's Xwayland.
  [[nodiscard]] const std::vector<std::string>& XwaylandEnv() const { return xwaylandEnv_; }
  // `argv` run as the desktop's user, in the desktop's environment plus `env`.
  [[nodiscard]] std::vector<std::string> AsUser(const std::vector<std::string>& argv,
                                                const std::vector<std::string>& env = {}) const;
  testkit::ToolResult Run(const std::vector<std::string>& argv) const;

  // JavaScript run in the shell; its result as text, nullopt when it failed.
  [[nodiscard]] std::optional<std::string> Eval(const std::string& script) const;
  // The windows as the shell (GNOME) or KWin (Plasma) has them.
  [[nodiscard]] std::vector<ShellWindow> Windows() const;
  // The screen point at the middle of the panel icon whose status area key
  // holds `part`, or nullopt when the panel has none.
  [[nodiscard]] std::optional<std::pair<int, int>> PanelIcon(const std::string& part) const;
  // Whether that icon's menu is open.
  [[nodiscard]] bool MenuOpen(const std::string& part) const;
  // The middle of the menu's item labelled `label`, when the menu is open.
  [[nodiscard]] std::optional<std::pair<int, int>> MenuItem(const std::string& part,
                                                            const std::string& label) const;
  // X11 (KWin): the windows named `title` that are mapped and viewable, the
  // top-level windows the window manager lists (its task list), the active one.
  [[nodiscard]] std::vector<std::string> ViewableWindows(const std::string& title) const;
  [[nodiscard]] std::vector<std::string> ManagedWindows() const;
  [[nodiscard]] std::string ActiveWindow() const;
  // A click (or two) with the left button at a point of the screen.
  void Click(int x, int y, int count = 1) const;
  // The titles of the notifications the shell's message tray holds.
  [[nodiscard]] std::string Notifications() const;
  bool Screenshot(const std::filesystem::path& file) const;

  [[nodiscard]] std::vector<std::string> RegisteredItems() const;
  [[nodiscard]] std::string Property(const std::string& service, const std::string& path,
                                     const std::string& interface, const std::string& name) const;
  testkit::ToolResult Call(const std::string& service, const std::string& path,
                           const std::string& method, const std::vector<std::string>& args) const;

  [[nodiscard]] const std::filesystem::path& Logs() const { return folder_; }

 private:
  // Run, as the bus helpers take it.
  [[nodiscard]] std::function<testkit::ToolResult(const std::vector<std::string>&)> Runner() const;
  void WriteSettings(bool appIndicator) const;
  void StartPlasma();

  std::filesystem::path folder_;
  std::filesystem::path run_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::string display_;
  std::vector<std::string> sanitizerEnv_;
  std::vector<std::string> xwaylandEnv_;
  std::optional<Child> bus_;
  std::optional<Child> systemBus_;
  std::optional<Child> xvfb_;
  std::optional<Child> shell_;
  // Plasma's services beside KWin (shell_).
  std::optional<Child> kded_;
  std::optional<Child> activities_;
  std::optional<Child> panel_;
  Desktop desktop_;
  mutable int scripts_ = 0;
};

}  // namespace tessary::desk
