/*
 * Sets up and tears down a headless Wayland desktop that runs as an unprivileged user. The
 * constructor opens the test folder to that user, writes the sway, waybar and bus configurations,
 * starts a private dbus-daemon and then sway, and waits for their sockets. Every later command
 * goes through AsUser, which wraps argv in setpriv and env -i with the desktop's environment. That
 * environment includes the display and sway socket found at start-up, so commands built before
 * sway is up lack both. StartTray and StartNotifications add waybar and mako, each waiting until
 * its bus name appears. The destructor ends the children in reverse order, with the bus last.
 */
#include "WaylandDesk.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "PrivateBus.h"
#include "SessionBus.h"

namespace tessary::desk {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testkit::RunTool;

namespace {
// The one account every desktop process runs as. WaylandDeskUnavailableReason and the constructor
// both look it up.
constexpr const char* kUser = "nobody";

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // The stream is checked after the write, so a failure to open or write throws instead of leaving
  // an empty configuration behind.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Creates any missing parents too, but only the last folder gets the new owner and mode. A failed
// chown throws, and fs::permissions throws filesystem_error.
void OwnedBy(const fs::path& path, uid_t uid, gid_t gid, fs::perms perms) {
  fs::create_directories(path);
  if (chown(path.c_str(), uid, gid) != 0) throw std::runtime_error("chown " + path.string());
  fs::permissions(path, perms);
}

// Keeps at most the last 2000 characters of the log, so exception messages stay short. An
// unreadable log gives an empty tail.
std::string Tail(const fs::path& log) {
  std::ifstream in(log);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}
}  // namespace

std::string WaylandDeskUnavailableReason() {
  // Root comes first because both the chown calls and setpriv's change of user need it.
  if (geteuid() != 0) return "the Wayland desktop runs as another user: it needs root";
  if (getpwnam(kUser) == nullptr) return std::string("there is no user ") + kUser;
  for (const char* tool : {"sway", "swaymsg", "waybar", "mako", "makoctl", "grim", "dbus-daemon",
                           "busctl", "gdbus", "jq", "setpriv"}) {
    // `command -v` is a shell builtin, so it runs through sh. The first missing tool in list order
    // is reported.
    if (RunTool({"sh", "-c", std::string("command -v ") + tool}).status != 0)
      return std::string(tool) + " is not installed";
  }
  return {};
}

// run_ becomes the user's XDG_RUNTIME_DIR. It holds the bus socket and the Wayland and sway
// sockets that sway creates.
WaylandDesk::WaylandDesk(const fs::path& folder) : folder_(folder), run_(folder / "run") {
  const passwd* user = getpwnam(kUser);
  if (!user) throw std::runtime_error("no user nobody");
  uid_ = user->pw_uid;
  gid_ = user->pw_gid;
  // The user passes through the test's folder to its own ones.
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                               fs::perms::group_read | fs::perms::others_read);
  // Owner-only access (0700) is the mode a runtime folder is expected to have.
  OwnedBy(run_, uid_, gid_, fs::perms::owner_all);
  OwnedBy(UserFolder("home"), uid_, gid_, fs::perms::owner_all);

  // No Xwayland, so only native Wayland clients can show, on one 1280x720 output.
  WriteText(folder_ / "sway.conf",
            "xwayland disable\n"
            "output * resolution 1280x720 bg #2d5a88 solid_color\n"
            "default_border normal 2\n");
  // The bar carries only the tray module, which makes waybar the StatusNotifierItem host that
  // StartTray waits for.
  WriteText(folder_ / "waybar.json",
            R"({"layer": "top", "position": "top", "height": 30,)"
            R"( "modules-left": ["tray"], "tray": {"icon-size": 20, "spacing": 6}})");
  WriteText(folder_ / "waybar.css",
            "* { font-family: sans-serif; font-size: 13px; }\n"
            "window#waybar { background: #1f2a36; color: #ffffff; }\n"
            "#tray { padding: 0 6px; }\n");

  // A sanitizer build keeps its options across the user change. The leak
  // suppressions file is copied where the user can read it: the source tree
  // may be in a folder only root enters, and an unreadable file ends the run.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    if (!value) continue;
    std::string options = value;
    std::smatch m;
    // Example: `detect_leaks=1:suppressions=/src/l.supp:x=1` becomes
    // `detect_leaks=1:suppressions=<folder>/LSAN_OPTIONS.supp:x=1`. The match stops at ':' or a
    // space, so the other options survive, and only the first suppressions= is rewritten.
    if (std::regex_search(options, m, std::regex("suppressions=([^: ]+)"))) {
      const fs::path copy = folder_ / (std::string(name) + ".supp");
      fs::copy_file(m[1].str(), copy, fs::copy_options::overwrite_existing);
      // The add option keeps the copy's existing bits and only grants read to group and others.
      // The folder's others-exec bit lets the user reach it.
      fs::permissions(copy, fs::perms::others_read | fs::perms::group_read, fs::perm_options::add);
      options = m.prefix().str() + "suppressions=" + copy.string() + m.suffix().str();
    }
    // Stored as NAME=value for AsUser's env -i list. Unset variables are left out entirely.
    sanitizerEnv_.push_back(std::string(name) + "=" + options);
  }

  // The bus starts no service of the machine's: only what the test starts is on it.
  WriteText(folder_ / "bus.conf", testkit::PrivateSessionBusConfig());
  // The daemon runs as the user, and its socket path is the one AsUser puts into
  // DBUS_SESSION_BUS_ADDRESS. --nofork keeps it as the Child's own process, so ending the Child
  // ends the bus.
  bus_.emplace(AsUser({"dbus-daemon", "--config-file=" + (folder_ / "bus.conf").string(),
                       "--address=unix:path=" + (run_ / "bus").string(),
                       "--nofork", "--nopidfile", "--nosyslog"}),
               folder_ / "dbus.log");
  // The socket file appearing counts as ready. If a later step throws, the already-built bus_
  // member is still destroyed, which ends the daemon.
  if (!WaitUntil(10s, [this] { return fs::exists(run_ / "bus"); }))
    throw std::runtime_error("the session bus did not start: " + Tail(folder_ / "dbus.log"));

  // Started before waylandDisplay_ and swaySocket_ are known, so sway's own environment carries
  // neither. It uses a headless backend with the pixman software renderer and no input devices.
  sway_.emplace(AsUser({"sway", "-c", (folder_ / "sway.conf").string()},
                       {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"}),
                folder_ / "sway.log");
  const bool up = WaitUntil(15s, [this] {
    // An exited sway ends the wait at once, and the check after the loop turns that into an
    // exception.
    if (!sway_->Running()) return true;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(run_, ec)) {
      const std::string name = entry.path().filename().string();
      // "wayland-1" is accepted as the display, while "wayland-1.lock" is rejected by the no-dot
      // rule.
      if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
        waylandDisplay_ = name;
      if (name.rfind("sway-ipc.", 0) == 0) swaySocket_ = entry.path().string();
    }
    // Once both sockets are found, Run already passes them on, so a successful swaymsg get_version
    // proves the IPC socket answers.
    return !waylandDisplay_.empty() && !swaySocket_.empty() &&
           Run({"swaymsg", "-t", "get_version"}).status == 0;
  });
  // A timeout and an early exit both throw with the tail of sway's log.
  if (!up || !sway_->Running()) throw std::runtime_error("sway did not start: " + Tail(folder_ / "sway.log"));
}

WaylandDesk::~WaylandDesk() {
  // Clients end before sway, and the bus ends last because all the others use it.
  notifications_.reset();
  tray_.reset();
  sway_.reset();
  bus_.reset();
}

// Only joins the path and creates nothing. The constructor makes only "home".
fs::path WaylandDesk::UserFolder(const std::string& name) const { return folder_ / name; }

std::vector<std::string> WaylandDesk::AsUser(const std::vector<std::string>& argv,
                                             const std::vector<std::string>& env) const {
  // The user is set first: a change of user clears the parent-death signal,
  // so the inner setpriv asks for it again as that user.
  std::vector<std::string> out{"setpriv", "--reuid=" + std::to_string(uid_),
                               "--regid=" + std::to_string(gid_), "--clear-groups", "--",
                               "setpriv", "--pdeathsig", "TERM", "--", "env", "-i",
                               "PATH=/usr/local/bin:/usr/bin:/bin",
                               "HOME=" + UserFolder("home").string(),
                               "XDG_RUNTIME_DIR=" + run_.string(),
                               "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (run_ / "bus").string(),
                               "XDG_CURRENT_DESKTOP=sway", "LC_ALL=C.UTF-8",
                               // No accessibility bus or settings daemon started on demand.
                               "NO_AT_BRIDGE=1", "GTK_A11Y=none", "GSETTINGS_BACKEND=memory"};
  // env applies its assignments in order, so the caller's `env` entries, added later, override the
  // defaults set here.
  out.insert(out.end(), sanitizerEnv_.begin(), sanitizerEnv_.end());
  const std::vector<std::string> graphics = SoftwareGraphicsEnv();
  out.insert(out.end(), graphics.begin(), graphics.end());
  // Both are empty until the constructor finds sway's sockets.
  if (!waylandDisplay_.empty()) out.push_back("WAYLAND_DISPLAY=" + waylandDisplay_);
  if (!swaySocket_.empty()) out.push_back("SWAYSOCK=" + swaySocket_);
  out.insert(out.end(), env.begin(), env.end());
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

testkit::ToolResult WaylandDesk::Run(const std::vector<std::string>& argv) const {
  return RunTool(AsUser(argv));
}

void WaylandDesk::StartTray() {
  tray_.emplace(AsUser({"waybar", "-c", (folder_ / "waybar.json").string(), "-s",
                        (folder_ / "waybar.css").string()}),
                folder_ / "waybar.log");
  // Ready once org.kde.StatusNotifierWatcher is on the bus. The wait stops early if waybar exits,
  // and the Running check after it tells the two outcomes apart.
  if (!WaitUntil(15s, [this] {
        return !tray_->Running() ||
               Run({"busctl", "--user", "status", "org.kde.StatusNotifierWatcher"}).status == 0;
      }) ||
      !tray_->Running())
    throw std::runtime_error("waybar's tray did not start: " + Tail(folder_ / "waybar.log"));
}

void WaylandDesk::StopTray() { tray_.reset(); }

void WaylandDesk::StartNotifications() {
  // mako runs with no arguments and is ready once it owns org.freedesktop.Notifications on the
  // private bus.
  notifications_.emplace(AsUser({"mako"}), folder_ / "mako.log");
  if (!WaitUntil(10s, [this] {
        return !notifications_->Running() ||
               Run({"busctl", "--user", "status", "org.freedesktop.Notifications"}).status == 0;
      }) ||
      !notifications_->Running())
    throw std::runtime_error("mako did not start: " + Tail(folder_ / "mako.log"));
}

std::vector<SwayWindow> WaylandDesk::Windows() const {
  // Walks the whole tree and keeps containers with a pid, which are the client windows, not
  // outputs or workspaces. Each becomes nine tab-separated fields, with a missing app_id or name
  // printed as "".
  const std::string filter =
      R"(.. | objects | select((.type? == "con" or .type? == "floating_con") and .pid? != null))"
      R"( | [(.app_id // ""), (.name // ""), .rect.x, .rect.y, .rect.width, .rect.height,)"
      R"( .focused, .type, .fullscreen_mode] | @tsv)";
  const std::string out =
      Run({"sh", "-c", "swaymsg -r -t get_tree | jq -r '" + filter + "'"}).out;
  std::vector<SwayWindow> windows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    // Lines with fewer than nine fields are skipped. std::stoi throws on a non-numeric rectangle
    // field.
    if (f.size() < 9) continue;
    // Example: "foot\tterm\t0\t30\t640\t690\ttrue\tcon\t0" gives x 0, y 30, width 640 and height
    // 690, focused, tiled and not fullscreen.
    windows.push_back({f[0], f[1], std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]),
                       std::stoi(f[5]), f[6] == "true", f[7] == "floating_con", f[8] != "0"});
  }
  return windows;
}

bool WaylandDesk::Screenshot(const fs::path& file) const {
  // grim runs as the user and can only write where that user may, so it writes into the user's
  // home. This process then copies the picture to `file`.
  const fs::path shot = UserFolder("home") / "screen.png";
  if (Run({"grim", shot.string()}).status != 0) return false;
  std::error_code ec;
  // The error_code overload turns a failed copy into false instead of an exception.
  fs::copy_file(shot, file, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

std::vector<std::string> WaylandDesk::RegisteredItems() const { return WatcherItems(Runner()); }

std::string WaylandDesk::Property(const std::string& service, const std::string& path,
                         const std::string& interface, const std::string& name) const {
  return BusProperty(Runner(), service, path, interface, name);
}

testkit::ToolResult WaylandDesk::Call(const std::string& service, const std::string& path,
                                  const std::string& method, const std::vector<std::string>& args) const {
  return BusCall(Runner(), service, path, method, args);
}

BusRunner WaylandDesk::Runner() const {
  // The lambda captures this, so the BusRunner must not outlive the desk.
  return [this](const std::vector<std::string>& argv) { return Run(argv); };
}

// Returns only makoctl's standard output. The exit status is not checked.
std::string WaylandDesk::Notifications() const { return Run({"makoctl", "list"}).out; }

}  // namespace tessary::desk
