#pragma once
// A virtual desktop for the end-to-end test and the start-up benchmark: Xvfb
// on a free display with a tray host (trayer), background processes that are
// ended with their owner, and the few X queries and inputs the tests need,
// all through xdotool and xwininfo with fixed arguments.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessary::desk {

// A program started in the background with exactly these arguments (no
// shell), its output appended to `log`. Ended (SIGTERM, then SIGKILL) and
// reaped when the object goes.
class Child {
 public:
  // `fd3`, when given, becomes the child's file descriptor 3.
  Child(const std::vector<std::string>& argv, const std::filesystem::path& log, int fd3 = -1);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  [[nodiscard]] pid_t Pid() const { return pid_; }
  [[nodiscard]] bool Running();
  // The exit status once it ends within `timeout`, or nullopt.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  void Signal(int signal) const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Polls `done` every few milliseconds until it holds or `timeout` passes.
bool WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& done);

// Why the desktop cannot be had on this machine, or empty when it can.
std::string DeskUnavailableReason();

// The environment that makes every program a test desktop starts draw with
// Mesa's software renderer, whatever graphics card and driver the machine
// has: a machine's own driver (unloaded at exit) can leak, and the sanitizer
// run would then fail there and nowhere else.
std::vector<std::string> SoftwareGraphicsEnv();

// Xvfb on a display number it picks itself, with trayer docked at its top.
// Sets DISPLAY, and XDG_RUNTIME_DIR to a private folder in `logFolder`, for
// this process and its children.
class VirtualDesk {
 public:
  // `trayHost` false: no tray host until StartTrayHost().
  explicit VirtualDesk(const std::filesystem::path& logFolder, bool trayHost = true);
  ~VirtualDesk();
  VirtualDesk(const VirtualDesk&) = delete;
  VirtualDesk& operator=(const VirtualDesk&) = delete;

  [[nodiscard]] const std::string& Display() const { return display_; }
  // Ends the tray host and starts a new one.
  void RestartTrayHost();
  void StartTrayHost();
  // Starts a window manager (openbox), which frames windows and keeps the
  // tray host's panel out of the work area.
  void StartWindowManager();

 private:
  std::filesystem::path logs_;
  std::string display_;
  std::optional<Child> server_;
  std::optional<Child> tray_;
  std::optional<Child> windowManager_;
};

// Why the window manager cannot be had, or empty when it can.
std::string WindowManagerUnavailableReason();

using WindowId = std::string;

// Mapped windows whose WM_CLASS matches `windowClass`.
std::vector<WindowId> VisibleWindowsOfClass(const std::string& windowClass);
// Mapped windows whose title matches the regular expression `title`.
std::vector<WindowId> VisibleWindowsNamed(const std::string& title);
// The window of class `windowClass` docked in the tray host's panel.
std::optional<WindowId> DockedIcon(const std::string& windowClass);
// Moves the pointer into the window at (x, y) and clicks `button` there.
void Click(const WindowId& window, int x, int y, int button);
// Presses and releases the keys (xdotool key names), in order.
void Keys(const std::vector<std::string>& keys);
// Where the window shows on the screen with its window manager's frame
// (the window alone when it has none); nullopt for an unknown window.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};
std::optional<Rect> FrameGeometry(const WindowId& window);
// Saves the window's contents as an image (ImageMagick's import).
bool Screenshot(const WindowId& window, const std::filesystem::path& file);
// Where pictures of the desktop go: $TESSARY_SCREENSHOTS, else screenshots/
// in the current folder; made when missing.
std::filesystem::path ScreenshotFolder();

}  // namespace tessary::desk
