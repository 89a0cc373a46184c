/*
 * Runs the X11 test desktop and the helpers the tests drive it with. Child spawns background
 * programs under setpriv with a parent-death signal and a log, and ends and reaps them when
 * destroyed. VirtualDesk starts Xvfb on a display it reads back through a pipe and exports DISPLAY
 * and XDG_RUNTIME_DIR into this process. It can then start trayer and openbox, which inherit both.
 * The window helpers run xdotool, xwininfo, xprop and import and parse their text, so they depend
 * on that DISPLAY. WaitUntil is the polling loop behind every readiness check here and in
 * WaylandDesk.
 */
#include "XDesk.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "LinuxTestKit.h"

// Children get this process's environment as it is at spawn time, including the DISPLAY that
// VirtualDesk sets.
extern char** environ;

namespace tessary::desk {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testkit::RunTool;

Child::Child(const std::vector<std::string>& argv, const fs::path& log, int fd3) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The log is opened for appending, so restarts of the same program, such as trayer's retries,
  // collect in one file. Standard error goes to the same log.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // dup2 clears close-on-exec on descriptor 3, so the pipe survives exec even though its original
  // descriptor, opened O_CLOEXEC, is closed.
  if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
  // The child goes with this process even when a test crashes, so no X
  // server, tray host or program outlives it.
  std::vector<std::string> args{"setpriv", "--pdeathsig", "TERM", "--"};
  args.insert(args.end(), argv.begin(), argv.end());
  std::vector<char*> cargs;
  // The char pointers point into `args`, which outlives the spawn call.
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  const int rc = posix_spawnp(&pid_, cargs[0], &actions, nullptr, cargs.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A throw here means the destructor never runs, and no process is left to end.
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
}

Child::~Child() {
  if (!Running()) return;
  // SIGCONT comes first so a stopped child can act on SIGTERM. If it does not end within 5 s,
  // SIGKILL follows, with another 5 s to reap it.
  Signal(SIGCONT);
  Signal(SIGTERM);
  if (!Wait(5s)) {
    Signal(SIGKILL);
    Wait(5s);
  }
}

bool Child::Running() {
  // A stored status means the child is already reaped, and pid_ <= 0 means it never started.
  if (status_ || pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    // Follows the shell convention: an exit gives its code, while a death by SIGTERM (15) gives
    // 143.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

std::optional<int> Child::Wait(std::chrono::milliseconds timeout) {
  // Returns nullopt if the child is still running at the timeout.
  WaitUntil(timeout, [this] { return !Running(); });
  return status_;
}

void Child::Signal(int signal) const {
  // No signal is sent after reaping, because the pid may by then belong to another process.
  if (pid_ > 0 && !status_) kill(pid_, signal);
}

// done is tested before the deadline, so a condition that already holds returns true at once, and
// even a zero timeout gets one test. The loop polls every 5 ms.
bool WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

std::vector<std::string> SoftwareGraphicsEnv() {
  std::vector<std::string> env{"LIBGL_ALWAYS_SOFTWARE=1"};
  // libglvnd picks the EGL and GL vendor by the installed files: Mesa's alone.
  const char* mesa = "/usr/share/glvnd/egl_vendor.d/50_mesa.json";
  // The Mesa vendor file is pinned only if it exists. The GLX vendor is always set to mesa.
  if (std::filesystem::exists(mesa)) env.push_back(std::string("__EGL_VENDOR_LIBRARY_FILENAMES=") + mesa);
  env.emplace_back("__GLX_VENDOR_LIBRARY_NAME=mesa");
  return env;
}

std::string DeskUnavailableReason() {
  for (const char* tool : {"Xvfb", "trayer", "xdotool", "xwininfo", "import", "setpriv"}) {
    if (RunTool({"sh", "-c", std::string("command -v ") + tool}).status != 0)
      return std::string(tool) + " is not installed";
  }
  return {};
}

VirtualDesk::VirtualDesk(const fs::path& logFolder, bool trayHost) : logs_(logFolder) {
  // Xvfb picks a free display itself and writes its number to descriptor 3.
  int pipeFds[2];
  // O_CLOEXEC keeps both ends out of every child except through Xvfb's descriptor 3.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // -noreset: the server must not restart when its last client leaves.
  server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0",
                                           "1024x768x24", "-nolisten", "tcp"},
                  logs_ / "xvfb.log", pipeFds[1]);
  // The write end must be closed here: if Xvfb exits without writing, the read then sees
  // end-of-file instead of blocking.
  close(pipeFds[1]);
  std::string number;
  pollfd wait{pipeFds[0], POLLIN, 0};
  char c = 0;
  while (poll(&wait, 1, 10000) > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipeFds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  display_ = ":" + number;
  // Overwrites any inherited DISPLAY. Every later RunTool and Child in this process uses the new
  // value.
  setenv("DISPLAY", display_.c_str(), 1);
  // A runtime folder of the desk's own: Tessary runs once per user and keeps
  // its lock there, and tests run side by side.
  const fs::path runtime = logs_ / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // A successful `xwininfo -root` shows the server accepts clients.
  if (!WaitUntil(10s, [] { return RunTool({"xwininfo", "-root"}).status == 0; }))
    throw std::runtime_error("Xvfb on " + display_ + " does not answer");
  // Started last because trayer needs the DISPLAY set above.
  if (trayHost) StartTrayHost();
}

VirtualDesk::~VirtualDesk() {
  // Clients end before the X server they are connected to.
  windowManager_.reset();
  tray_.reset();
  server_.reset();
}

std::string WindowManagerUnavailableReason() {
  if (RunTool({"sh", "-c", "command -v openbox"}).status != 0) return "openbox is not installed";
  return {};
}

void VirtualDesk::StartWindowManager() {
  // --sm-disable keeps openbox from connecting to a session manager.
  windowManager_.emplace(std::vector<std::string>{"openbox", "--sm-disable"}, logs_ / "openbox.log");
  // Ready once it has announced itself on the root window and set the work area.
  const bool ready = WaitUntil(10s, [] {
    const std::string root =
        RunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"}).out;
    return root.find("window id") != std::string::npos && root.find("_NET_WORKAREA(CARDINAL)") != std::string::npos;
  });
  if (!ready) throw std::runtime_error("openbox did not start on " + display_);
}

void VirtualDesk::StartTrayHost() {
  std::string failures;
  // Up to three tries. A try succeeds when a visible trayer-class window exists while trayer still
  // runs. A failed try ends that trayer and is noted in the message.
  for (int attempt = 0; attempt < 3; ++attempt) {
    tray_.emplace(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right",
                                           "--widthtype", "request", "--height", "24",
                                           "--SetDockType", "true", "--SetPartialStrut", "true",
                                           "--transparent", "false"},
                  logs_ / "trayer.log");
    if (WaitUntil(10s, [this] {
          return !VisibleWindowsOfClass("trayer").empty() || !tray_->Running();
        }) &&
        tray_->Running())
      return;
    tray_.reset();
    failures += " attempt " + std::to_string(attempt + 1) + " ended;";
  }
  // The log holds every attempt's output, because Child appends to it.
  std::ifstream log(logs_ / "trayer.log");
  std::stringstream text;
  text << log.rdbuf();
  throw std::runtime_error("trayer did not start on " + display_ + ":" + failures + " " + text.str());
}

void VirtualDesk::RestartTrayHost() {
  // The old trayer is ended before the new one starts, so only one runs at a time.
  tray_.reset();
  StartTrayHost();
}

namespace {
// xdotool search prints one window id per line, and blank lines are dropped.
std::vector<WindowId> Lines(const std::string& text) {
  std::vector<WindowId> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// The parent's id as xwininfo names it ("0x..."), or empty for the root's.
std::string ParentOf(const std::string& window) {
  if (window.empty() || window == "0x0") return {};
  const std::string tree = RunTool({"xwininfo", "-id", window, "-tree"}).out;
  const std::string key = "Parent window id: ";
  const auto at = tree.find(key);
  if (at == std::string::npos) return {};
  std::string id = tree.substr(at + key.size());
  // The id is cut at the first space. For example, "Parent window id: 0x1e00003 (the root window)"
  // gives "0x1e00003".
  id = id.substr(0, id.find(' '));
  return id == "0x0" ? std::string() : id;
}
}  // namespace

std::vector<WindowId> VisibleWindowsOfClass(const std::string& windowClass) {
  return Lines(RunTool({"xdotool", "search", "--onlyvisible", "--class", windowClass}).out);
}

std::vector<WindowId> VisibleWindowsNamed(const std::string& title) {
  return Lines(RunTool({"xdotool", "search", "--onlyvisible", "--name", title}).out);
}

std::optional<WindowId> DockedIcon(const std::string& windowClass) {
  for (const WindowId& w : VisibleWindowsOfClass(windowClass)) {
    // The icon counts as docked only when its grandparent is a window whose xwininfo line shows
    // the name "panel".
    const std::string holder = ParentOf(ParentOf(w));
    if (holder.empty()) continue;
    if (RunTool({"xwininfo", "-id", holder}).out.find("\"panel\"") != std::string::npos) return w;
  }
  return std::nullopt;
}

void Click(const WindowId& window, int x, int y, int button) {
  // The coordinates are relative to the window's own top-left corner.
  RunTool({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y),
           "click", std::to_string(button)});
}

void Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> argv{"xdotool", "key"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  // The key names are passed to xdotool as given, and its exit status is ignored.
  RunTool(argv);
}

std::optional<Rect> FrameGeometry(const WindowId& window) {
  // The frame is the window's ancestor just below the root.
  WindowId top = window;
  // Climbs while the parent still has a parent of its own. For client→frame→root, top becomes the
  // frame. With no window manager, the client's parent is the root, so top stays the client.
  for (std::string parent = ParentOf(top); !parent.empty() && !ParentOf(parent).empty();
       parent = ParentOf(parent))
    top = parent;
  const std::string info = RunTool({"xwininfo", "-id", top}).out;
  const auto number = [&](const std::string& key) -> std::optional<int> {
    const auto at = info.find(key);
    if (at == std::string::npos) return std::nullopt;
    return std::atoi(info.c_str() + at + key.size());
  };
  const auto x = number("Absolute upper-left X:"), y = number("Absolute upper-left Y:"),
             width = number("Width:"), height = number("Height:");
  // If xwininfo fails, for example on an unknown id, fields go missing and the result is nullopt.
  if (!x || !y || !width || !height) return std::nullopt;
  return Rect{*x, *y, *width, *height};
}

fs::path ScreenshotFolder() {
  const char* env = std::getenv("TESSARY_SCREENSHOTS");
  // An empty TESSARY_SCREENSHOTS counts as unset.
  fs::path folder = env && *env ? fs::path(env) : fs::current_path() / "screenshots";
  fs::create_directories(folder);
  return folder;
}

bool Screenshot(const WindowId& window, const fs::path& file) {
  // Only import's exit status is reported. It uses the DISPLAY that VirtualDesk exported.
  return RunTool({"import", "-window", window, file.string()}).status == 0;
}

}  // namespace tessary::desk
