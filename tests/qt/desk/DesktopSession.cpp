/*
 * Builds a throwaway desktop for end-to-end tests and drives it. The constructor opens a folder to
 * the unprivileged user and writes settings and a test shell extension. It then starts two private
 * D-Bus daemons, then Xvfb, then the chosen compositor and its helpers, each held as a Child in an
 * optional member. Every later command goes through AsUser, which wraps argv in setpriv and a
 * cleared environment that points at those buses, the run folder and the Xvfb display, so Run,
 * Eval and KWinScript all act inside the same session. GNOME is read through org.gnome.Shell.Eval
 * and Plasma through KWin scripts whose printed value is taken from kwin.log; X11 state comes from
 * xprop, xwininfo and xdotool. The destructor resets the children in the reverse of their start
 * order.
 */
#include "DesktopSession.h"

#include <fcntl.h>
#include <glob.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "PrivateBus.h"
#include "SessionBus.h"

namespace tessary::desk {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testkit::RunTool;

namespace {
// Every session process runs as this account; DesktopUnavailableReason and the constructor both
// look it up with getpwnam.
constexpr const char* kUser = "nobody";
// Name of GNOME's Wayland socket under run_: the constructor waits for run_/gnome-wl to appear,
// and AsUser exports it as WAYLAND_DISPLAY for GNOME only.
constexpr const char* kWaylandDisplay = "gnome-wl";
// Socket name that StartPlasma hands to kwin_wayland and that AsUser exports as WAYLAND_DISPLAY
// for Plasma on Wayland.
constexpr const char* kPlasmaDisplay = "plasma-wl";
// Looked for under the system extension folder, and added to enabled-extensions when the
// AppIndicator extension is asked for.
constexpr const char* kAppIndicator = "ubuntu-appindicators@ubuntu.com";
// Opens org.gnome.Shell.Eval, which the shell keeps shut outside its unsafe mode.
constexpr const char* kTestExtension = "tessary-test@tessary.invalid";

// Truncates and rewrites the file; the stream state is checked only after writing, so a failed
// open and a failed write both throw.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Creates the directory if needed, hands it to uid/gid, then replaces its mode with exactly perms,
// so run_ and home end up as 0700 for the user.
void OwnedBy(const fs::path& path, uid_t uid, gid_t gid, fs::perms perms) {
  fs::create_directories(path);
  if (chown(path.c_str(), uid, gid) != 0) throw std::runtime_error("chown " + path.string());
  fs::permissions(path, perms);
}

// Keeps only the last 3000 bytes of a log for error messages; a 10000-byte log yields bytes 7000
// to 9999.
std::string Tail(const fs::path& log) {
  const std::string text = testkit::ReadFile(log);
  return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}

// A JavaScript string literal of `text` (the texts here hold no quotes or
// backslashes of their own; anything else is dropped).
std::string JsString(const std::string& text) {
  // Wraps the text in single quotes and drops every quote, backslash and newline, so the literal
  // cannot end early; it's becomes 'its'.
  std::string out = "'";
  for (const char c : text)
    if (c != '\'' && c != '\\' && c != '\n') out += c;
  return out + "'";
}

// Takes the first "digits,digits" in the reply, so "992,12" gives (992, 12); nullopt, or the empty
// string returned for a missing icon, gives nullopt.
std::optional<std::pair<int, int>> Point(const std::optional<std::string>& text) {
  std::smatch m;
  if (!text || !std::regex_search(*text, m, std::regex(R"((\d+),(\d+))"))) return std::nullopt;
  return std::make_pair(std::stoi(m[1]), std::stoi(m[2]));
}

// The panel's status area entry whose key holds PART, as `e`.
std::string FindIcon(const std::string& part) {
  // Returns a statement rather than an expression: callers splice it at the start of an arrow
  // function body and then test e, which is undefined when no key matches.
  return "const e = Object.entries(Main.panel.statusArea).find(([k]) => k.includes(" +
         JsString(part) + ")); ";
}
// The first file that `pattern` names, or empty (Plasma's helpers live in the
// architecture's folders).
std::string FirstMatch(const char* pattern) {
  // The struct is zero-initialised and always freed, whether or not glob matched; only the first
  // path in glob's sorted order is kept.
  glob_t found{};
  std::string path;
  if (glob(pattern, 0, nullptr, &found) == 0 && found.gl_pathc > 0) path = found.gl_pathv[0];
  globfree(&found);
  return path;
}
// Plasma's activity manager, which plasmashell will not start without.
std::string ActivityManager() { return FirstMatch("/usr/lib/*/libexec/kactivitymanagerd"); }

// Skips blanks and comments between the fields of a PPM header.
std::size_t NextField(const std::string& data, std::size_t at) {
  // Stops at the first byte that is neither blank nor inside a comment; a '#' skips to the end of
  // its line and leaves the newline for the blank branch.
  while (at < data.size() && (std::isspace(static_cast<unsigned char>(data[at])) || data[at] == '#')) {
    if (data[at] == '#')
      while (at < data.size() && data[at] != '\n') ++at;
    else
      ++at;
  }
  // Can equal data.size() when the header is cut short; PanelPixels' stoi then throws on the empty
  // slice and it returns nullopt.
  return at;
}

// JavaScript tail shared by PanelIcon and MenuItem: for actor a it returns the rounded centre in
// stage coordinates as "x,y", so a 24x24 actor at (980,0) gives "992,12".
constexpr const char* kMiddle =
    "const [x, y] = a.get_transformed_position(); const [w, h] = a.get_transformed_size(); "
    "return `${Math.round(x + w / 2)},${Math.round(y + h / 2)}`;";
}  // namespace

// Checks in order: root, the user, every tool the desktop needs on PATH, then the desktop's own
// files. It reports only the first thing missing.
std::string DesktopUnavailableReason(Desktop desktop) {
  // The constructor's setpriv, chown and mount namespace all need root to switch to the user.
  if (geteuid() != 0) return "the desktop runs as another user: it needs root";
  if (getpwnam(kUser) == nullptr) return std::string("there is no user ") + kUser;
  std::vector<const char*> tools{"Xvfb", "xdotool", "xprop", "xwininfo", "import", "dbus-daemon",
                                 "busctl", "gdbus", "setpriv"};
  if (desktop == Desktop::Gnome) tools.insert(tools.end(), {"gnome-shell", "gsettings", "unshare"});
  if (desktop == Desktop::KWinX11) tools.insert(tools.end(), {"kwin_x11", "xmessage"});
  if (desktop == Desktop::PlasmaWayland)
    tools.insert(tools.end(), {"kwin_wayland", "kded5", "plasmashell"});
  for (const char* tool : tools) {
    // command -v under sh finds builtins and PATH entries alike; any non-zero status counts as the
    // tool being absent.
    if (RunTool({"sh", "-c", std::string("command -v ") + tool}).status != 0)
      return std::string(tool) + " is not installed";
  }
  if (desktop == Desktop::Gnome &&
      !fs::exists(fs::path("/usr/share/gnome-shell/extensions") / kAppIndicator))
    return "the AppIndicator extension (gnome-shell-extension-appindicator) is not installed";
  if (desktop == Desktop::PlasmaWayland) {
    // FirstMatch globs across every architecture folder, so an empty path means there is no
    // kactivitymanagerd under any of them.
    if (ActivityManager().empty()) return "kactivitymanagerd is not installed";
    if (!fs::exists("/usr/share/plasma/shells/org.kde.plasma.desktop"))
      return "Plasma's desktop shell (plasma-desktop) is not installed";
    if (FirstMatch("/usr/lib/*/qt5/plugins/platforms/libqwayland-generic.so").empty())
      return "Qt 5's Wayland platform (qtwayland5) is not installed";
  }
  return {};
}

// Order matters here. Folders and settings must exist before the buses start, the buses must be up
// before Xvfb, and Xvfb's display before any compositor. AsUser adds DISPLAY only once display_ is
// set.
DesktopSession::DesktopSession(const fs::path& folder, Desktop desktop, bool appIndicator,
                               bool xwayland)
    : folder_(folder), run_(folder / "run"), desktop_(desktop) {
  const passwd* user = getpwnam(kUser);
  if (!user) throw std::runtime_error("no user nobody");
  uid_ = user->pw_uid;
  gid_ = user->pw_gid;
  // The user has to traverse and read folder_ to reach its home, run folder, configs and
  // suppression copies, but is not given write access.
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                               fs::perms::group_read | fs::perms::others_read);
  // run_ becomes XDG_RUNTIME_DIR, where the bus sockets and the Wayland sockets are created.
  OwnedBy(run_, uid_, gid_, fs::perms::owner_all);
  const fs::path home = UserFolder("home");
  OwnedBy(home, uid_, gid_, fs::perms::owner_all);

  // The test extension, in the user's own extension folder.
  const fs::path extension = home / ".local/share/gnome-shell/extensions" / kTestExtension;
  // The extension's enable() only sets unsafe_mode, which is what lets Eval get answers;
  // shell-version lists the shell releases that will load it.
  fs::create_directories(extension);
  WriteText(extension / "metadata.json",
            std::string(R"({"uuid": ")") + kTestExtension +
                R"(", "name": "Tessary test", "description": "Lets the test read the shell.",)"
                R"( "shell-version": ["43", "44"]})");
  WriteText(extension / "extension.js",
            "function init() {\n"
            "  return {enable() { global.context.unsafe_mode = true; }, disable() {}};\n"
            "}\n");
  // Called before the recursive chown below, so the settings files it writes also end up owned by
  // the user.
  WriteSettings(appIndicator);
  // Everything above was written by root; the recursive chown hands the whole home, extension and
  // settings included, to the user, and "nobody:" takes the user's login group.
  testkit::MustRun({"chown", "-R", std::string(kUser) + ":", home.string()});

  // A suppressions file given by path may not be readable by the user, so each is copied into
  // folder_ and the option rewritten. LSAN_OPTIONS=suppressions=/x/l.supp:verbosity=1 becomes
  // suppressions=<folder>/LSAN_OPTIONS.supp:verbosity=1.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    if (!value) continue;
    std::string options = value;
    std::smatch m;
    if (std::regex_search(options, m, std::regex("suppressions=([^: ]+)"))) {
      const fs::path copy = folder_ / (std::string(name) + ".supp");
      fs::copy_file(m[1].str(), copy, fs::copy_options::overwrite_existing);
      // Adds read for group and others on top of whatever mode the copy has, without touching the
      // owner's bits.
      fs::permissions(copy, fs::perms::others_read | fs::perms::group_read, fs::perm_options::add);
      options = m.prefix().str() + "suppressions=" + copy.string() + m.suffix().str();
    }
    // A variable without a suppressions option is passed through unchanged; an unset one is
    // skipped.
    sanitizerEnv_.push_back(std::string(name) + "=" + options);
  }

  // The session bus starts one service of the machine's: the shell's
  // notification service. The system bus is empty: the shell only asks it
  // for services that are not there.
  const fs::path services = folder_ / "services";
  fs::create_directories(services);
  // Only this service file is placed in the session bus's service folder, so bus activation can
  // start the notification service and nothing else.
  if (desktop_ == Desktop::Gnome)
    fs::copy_file("/usr/share/dbus-1/services/org.gnome.Shell.Notifications.service",
                  services / "org.gnome.Shell.Notifications.service");
  WriteText(folder_ / "bus.conf", testkit::PrivateSessionBusConfig({services.string()}));
  WriteText(folder_ / "system-bus.conf", testkit::PrivateSessionBusConfig());
  // Both daemons run in the foreground as the user; the socket files they create in run_ are how
  // readiness is detected below.
  bus_.emplace(AsUser({"dbus-daemon", "--config-file=" + (folder_ / "bus.conf").string(),
                       "--address=unix:path=" + (run_ / "bus").string(), "--nofork",
                       "--nopidfile", "--nosyslog"}),
               folder_ / "dbus.log");
  systemBus_.emplace(AsUser({"dbus-daemon", "--config-file=" + (folder_ / "system-bus.conf").string(),
                             "--address=unix:path=" + (run_ / "system_bus").string(), "--nofork",
                             "--nopidfile", "--nosyslog"}),
                     folder_ / "system-dbus.log");
  // A socket file appears once its daemon listens. On failure only dbus.log is tailed, even when
  // the system bus is the one missing.
  if (!WaitUntil(10s, [this] { return fs::exists(run_ / "bus") && fs::exists(run_ / "system_bus"); }))
    throw std::runtime_error("the buses did not start: " + Tail(folder_ / "dbus.log"));

  // Xvfb picks a free display and writes its number to descriptor 3.
  int pipeFds[2];
  // O_CLOEXEC keeps both ends from leaking into later children; the write end goes to the Xvfb
  // Child.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  xvfb_.emplace(AsUser({"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", "1024x768x24",
                        "-nolisten", "tcp"}),
                folder_ / "xvfb.log", pipeFds[1]);
  // The parent's own write end is closed here, so once Xvfb's copy is gone too, read returns end
  // of file instead of blocking.
  close(pipeFds[1]);
  std::string number;
  char c = 0;
  const auto until = std::chrono::steady_clock::now() + 15s;
  // Reads one byte at a time up to the newline, so "99\n" gives display_ ":99"; a failed read or
  // end of file ends the loop with whatever was read so far.
  while (std::chrono::steady_clock::now() < until && read(pipeFds[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(pipeFds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start: " + Tail(folder_ / "xvfb.log"));
  display_ = ":" + number;

  // KWin on X11 needs nothing beyond Xvfb and the buses, so the constructor ends here for it.
  if (desktop_ == Desktop::KWinX11) {
    shell_.emplace(AsUser({"kwin_x11", "--replace"}, {"QT_QUICK_BACKEND=software", "KWIN_COMPOSE=O2"}),
                   folder_ / "kwin.log");
    // The wait also ends if kwin_x11 exits, and the check after it tells that case from success.
    // KWin counts as up once the root window has _NET_SUPPORTING_WM_CHECK, which xprop prints as a
    // "window id".
    const bool up = WaitUntil(60s, [this] {
      return !shell_->Running() ||
             Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") !=
                 std::string::npos;
    });
    if (!up || !shell_->Running())
      throw std::runtime_error("KWin did not start: " + Tail(folder_ / "kwin.log"));
    return;
  }
  if (desktop_ == Desktop::PlasmaWayland) {
    StartPlasma();
    return;
  }

  // The shell wants logind when /run/systemd/seats exists: it is hidden in a
  // mount namespace of the shell's own.
  std::vector<std::string> argv{"unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                                "mount -t tmpfs tmpfs /run/systemd 2>/dev/null; exec \"$@\"", "sh"};
  // No Xwayland unless asked for: its X display could take the number of
  // Xvfb's, which has no lock file when Xvfb runs as the user (the shell
  // skips it only because Xvfb holds its abstract socket; checked below).
  std::vector<std::string> command{"gnome-shell", "--nested", "--wayland", "--wayland-display",
                                   kWaylandDisplay};
  // Without --no-x11 the shell starts Xwayland, whose environment is read back further down.
  if (!xwayland) command.push_back("--no-x11");
  const auto shell = AsUser(command, {"XDG_SESSION_TYPE=wayland"});
  // The user command is appended after the unshare wrapper, so unshare and the mount run as root,
  // and the script's "$@" receives setpriv, which drops to the user only for gnome-shell.
  argv.insert(argv.end(), shell.begin(), shell.end());
  shell_.emplace(argv, folder_ / "shell.log");
  // Ready means the Wayland socket exists and Eval computes 2, which needs the test extension to
  // have turned unsafe mode on. An exited shell also ends the wait and is caught by the check that
  // follows.
  const bool up = WaitUntil(90s, [this] {
    if (!shell_->Running()) return true;
    return fs::exists(run_ / kWaylandDisplay) && Eval("1 + 1") == "2";
  });
  if (!up || !shell_->Running())
    throw std::runtime_error("GNOME Shell did not start: " + Tail(folder_ / "shell.log"));
  // The shell gives its own children the Xwayland display it started, and
  // the key to it.
  if (xwayland) {
    std::optional<std::string> x, key;
    // Polls because the shell inherits Xvfb's DISPLAY from AsUser; the value counts only once it
    // has changed away from display_ and XAUTHORITY is set.
    WaitUntil(30s, [&] {
      x = Eval("GLib.getenv('DISPLAY') || ''");
      key = Eval("GLib.getenv('XAUTHORITY') || ''");
      return x && !x->empty() && *x != display_ && key && !key->empty();
    });
    if (!x || x->empty() || *x == display_ || !key || key->empty())
      throw std::runtime_error("the shell started no Xwayland: " + Tail(folder_ / "shell.log"));
    // Passed as AsUser's env, these come after its own DISPLAY, and env keeps the last value for a
    // name, so the program reaches Xwayland instead of Xvfb.
    xwaylandEnv_ = {"DISPLAY=" + *x, "XAUTHORITY=" + *key};
  }
  // Out of the overview it starts in; the shell's own notification service up.
  WaitUntil(30s, [this] {
    (void)Eval("Main.overview.hide(); true");
    // Hides the overview again every half second until it reads false. The wait's outcome is
    // ignored, so the session goes on even if the overview stays open.
    std::this_thread::sleep_for(500ms);
    return Eval("Main.overview.visible") == "false";
  });
  // Starts the notification service by name through the bus now, instead of on first use.
  Run({"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
       "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.StartServiceByName",
       "org.gnome.Shell.Notifications", "0"});
  // The AppIndicator extension owns org.kde.StatusNotifierWatcher on the session bus, so that name
  // having an owner shows the extension is running.
  if (appIndicator &&
      !WaitUntil(30s, [this] {
        return Run({"busctl", "--user", "status", "org.kde.StatusNotifierWatcher"}).status == 0;
      }))
    throw std::runtime_error("the AppIndicator extension did not start: " + Tail(folder_ / "shell.log"));
}

// Starts Plasma's parts one at a time, each waited for before the next: kwin_wayland, kded5 with
// its watcher module, the activity manager, then plasmashell. A failed wait throws with the tail
// of that part's log.
void DesktopSession::StartPlasma() {
  // The installed kwin_wayland carries a file capability that a container may
  // refuse to run; a copy has none.
  const fs::path bin = folder_ / "bin";
  fs::create_directories(bin);
  // copy_file with default options fails if the copy already exists, so one folder can host only
  // one Plasma session.
  fs::copy_file("/usr/bin/kwin_wayland", bin / "kwin_wayland");
  // No Xwayland, as for GNOME: its display could take Xvfb's number.
  shell_.emplace(AsUser({(bin / "kwin_wayland").string(), "--x11-display", display_, "--socket",
                         kPlasmaDisplay, "--width", "1024", "--height", "768"},
                        {"QT_QUICK_BACKEND=software"}),
                 folder_ / "kwin.log");
  // KWin is up once its socket exists and it owns org.kde.KWin on the session bus; an exit ends
  // the wait early and then throws.
  if (!WaitUntil(60s, [this] {
        return !shell_->Running() ||
               (fs::exists(run_ / kPlasmaDisplay) &&
                Run({"busctl", "--user", "status", "org.kde.KWin"}).status == 0);
      }) ||
      !shell_->Running())
    throw std::runtime_error("KWin did not start: " + Tail(folder_ / "kwin.log"));

  const std::vector<std::string> wayland{"QT_QPA_PLATFORM=wayland", "QT_QUICK_BACKEND=software"};
  // kded5 and the later Plasma processes get the Qt Wayland platform, so they connect to
  // kwin_wayland rather than to Xvfb.
  kded_.emplace(AsUser({"kded5"}, wayland), folder_ / "kded.log");
  // plasmashell has no watcher of its own: kded's module is it.
  if (!WaitUntil(30s, [this] {
        // loadModule is sent on every poll, because kded5 may not own its bus name yet on the
        // first tries.
        Run({"gdbus", "call", "--session", "--dest", "org.kde.kded5", "--object-path", "/kded",
             "--method", "org.kde.kded5.loadModule", "statusnotifierwatcher"});
        return Run({"busctl", "--user", "status", "org.kde.StatusNotifierWatcher"}).status == 0;
      }))
    throw std::runtime_error("kded's watcher did not start: " + Tail(folder_ / "kded.log"));
  // plasmashell depends on this service, so it must own org.kde.ActivityManager before the shell
  // starts.
  activities_.emplace(AsUser({ActivityManager()}, wayland), folder_ / "activities.log");
  if (!WaitUntil(30s, [this] {
        return Run({"busctl", "--user", "status", "org.kde.ActivityManager"}).status == 0;
      }))
    throw std::runtime_error("the activity manager did not start: " +
                             Tail(folder_ / "activities.log"));

  // --no-respawn keeps plasmashell from restarting itself, so after CrashPanel the panel stays
  // down.
  panel_.emplace(AsUser({"plasmashell", "--no-respawn"}, wayland), folder_ / "plasma.log");
  // Up once its tray has registered as a host and KWin has its panel.
  if (!WaitUntil(90s, [this] {
        // Needs both a registered tray host and at least one dock window in KWin. A failed script
        // reads as "0", and an exited plasmashell ends the wait and throws.
        if (!panel_->Running()) return true;
        return Property("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                        "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered")
                       .find("true") != std::string::npos &&
               KWinScript("return workspace.clientList().filter(c => c.dock).length;")
                       .value_or("0") != "0";
      }) ||
      !panel_->Running())
    throw std::runtime_error("plasmashell did not start: " + Tail(folder_ / "plasma.log"));
  // The panel keeps the system tray alone, so that the icon is the only
  // picture in it besides the tray's own.
  const auto r = Run({"gdbus", "call", "--session", "--dest", "org.kde.plasmashell", "--object-path",
                      "/PlasmaShell", "--method", "org.kde.PlasmaShell.evaluateScript",
                      "panels().forEach(p => p.widgets().forEach(w => {"
                      " if (w.type != 'org.kde.plasma.systemtray') w.remove(); }));"});
  if (r.status != 0) throw std::runtime_error("plasmashell took no script: " + r.err);
}

// Resets in reverse start order: Plasma's services and the compositor first, then the display they
// draw on, and the buses last, since every other process uses them.
DesktopSession::~DesktopSession() {
  panel_.reset();
  activities_.reset();
  kded_.reset();
  shell_.reset();
  xvfb_.reset();
  systemBus_.reset();
  bus_.reset();
}

// The shell reads these files because AsUser sets GSETTINGS_BACKEND=keyfile; later gsettings calls
// go through the same file.
void DesktopSession::WriteSettings(bool appIndicator) const {
  // GLib's key file backend: no dconf service is needed, and the shell sees
  // changes to the file.
  const fs::path settings = UserFolder("home") / ".config/glib-2.0/settings";
  fs::create_directories(settings);
  // Builds a GVariant string array: the test extension alone, or followed by the AppIndicator UUID
  // when appIndicator is set.
  std::string extensions = std::string("['") + kTestExtension + "'";
  if (appIndicator) extensions += std::string(", '") + kAppIndicator + "'";
  extensions += "]";
  // Banners are turned on so that notifications show on screen.
  WriteText(settings / "keyfile", "[org/gnome/shell]\nenabled-extensions=" + extensions +
                                      "\nwelcome-dialog-last-shown-version='999'\n"
                                      "[org/gnome/desktop/notifications]\nshow-banners=true\n");
  // Plasma: no lock screen during a long run.
  const fs::path config = UserFolder("home") / ".config";
  // This file is written whatever the desktop.
  WriteText(config / "kscreenlockerrc", "[Daemon]\nAutolock=false\nLockOnResume=false\n");
}

// Builds the same list WriteSettings starts with and sets it through gsettings run as the user, so
// the change lands in the keyfile the running shell watches.
void DesktopSession::SetAppIndicator(bool on) {
  std::string extensions = std::string("['") + kTestExtension + "'";
  if (on) extensions += std::string(", '") + kAppIndicator + "'";
  extensions += "]";
  Run({"gsettings", "set", "org.gnome.shell", "enabled-extensions", extensions});
}

fs::path DesktopSession::UserFolder(const std::string& name) const { return folder_ / name; }

// Two setpriv layers are used: the outer one drops to the user's uid and gid with no supplementary
// groups, and the inner one asks for SIGTERM when its parent dies. env -i then starts from an
// empty environment, so only the names listed here reach the program.
std::vector<std::string> DesktopSession::AsUser(const std::vector<std::string>& argv,
                                           const std::vector<std::string>& env) const {
  std::vector<std::string> out{"setpriv", "--reuid=" + std::to_string(uid_),
                               "--regid=" + std::to_string(gid_), "--clear-groups", "--",
                               "setpriv", "--pdeathsig", "TERM", "--", "env", "-i",
                               "PATH=/usr/local/bin:/usr/bin:/bin",
                               "HOME=" + UserFolder("home").string(),
                               "XDG_RUNTIME_DIR=" + run_.string(),
                               "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (run_ / "bus").string(),
                               "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (run_ / "system_bus").string(),
                               "XDG_CURRENT_DESKTOP=GNOME", "LC_ALL=C.UTF-8",
                               "GSETTINGS_BACKEND=keyfile", std::string("WAYLAND_DISPLAY=") + kWaylandDisplay};
  // Relies on WAYLAND_DISPLAY being the last element of the list at this point.
  if (desktop_ != Desktop::Gnome) {
    // Plasma's own name; on X11 no Wayland display.
    out.erase(out.end() - 1);
    for (std::string& e : out)
      if (e == "XDG_CURRENT_DESKTOP=GNOME") e = "XDG_CURRENT_DESKTOP=KDE";
  }
  if (desktop_ == Desktop::PlasmaWayland)
    out.insert(out.end(), {std::string("WAYLAND_DISPLAY=") + kPlasmaDisplay,
                           "XDG_SESSION_TYPE=wayland", "KDE_FULL_SESSION=true",
                           "KDE_SESSION_VERSION=5"});
  // Order sets precedence: env applies the assignments left to right, so a caller's env, added
  // last, wins over the session's own value for the same name.
  out.insert(out.end(), sanitizerEnv_.begin(), sanitizerEnv_.end());
  const std::vector<std::string> graphics = SoftwareGraphicsEnv();
  out.insert(out.end(), graphics.begin(), graphics.end());
  // display_ is empty until Xvfb has reported its number, so the buses and Xvfb itself start
  // without a DISPLAY.
  if (!display_.empty()) out.push_back("DISPLAY=" + display_);
  out.insert(out.end(), env.begin(), env.end());
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

// Every command a test issues through the session comes here, so it sees the private buses and
// display instead of the test's own.
testkit::ToolResult DesktopSession::Run(const std::vector<std::string>& argv) const {
  return RunTool(AsUser(argv));
}

// Answers only while the test extension keeps unsafe mode on; the constructor relies on this to
// tell when the shell is ready.
std::optional<std::string> DesktopSession::Eval(const std::string& script) const {
  const auto r = Run({"gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                      "/org/gnome/Shell", "--method", "org.gnome.Shell.Eval", script});
  // (true, 'result'): the result is the script's value as JSON.
  static const std::regex reply(R"(^\(true, '(.*)'\)\s*$)");
  std::smatch m;
  if (r.status != 0 || !std::regex_search(r.out, m, reply)) return std::nullopt;
  std::string value = m[1];
  // A JSON string keeps its quotes in the reply, so one outer pair is removed: "abc" becomes abc,
  // while numbers and booleans such as 2 or false pass through as they are.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value;
}

// Both scripts render each window as '|'-joined fields with windows joined by ';'. Plasma's rows
// have eleven fields and GNOME's eight.
std::vector<ShellWindow> DesktopSession::Windows() const {
  const auto out =
      desktop_ == Desktop::PlasmaWayland
          ? KWinScript(
                "return workspace.clientList().map(c => [c.resourceClass, c.caption, c.minimized,"
                " c === workspace.activeClient, c.skipTaskbar, !c.minimized && !c.hidden, c.width,"
                " c.height, c.popupWindow && !c.tooltip, c.notification, c.internalId].join('|'))"
                ".join(';');")
          : Eval(
      "global.get_window_actors().map(a => { const w = a.meta_window; return [w.get_wm_class(),"
      " w.get_title(), w.minimized, w.has_focus(), w.skip_taskbar, a.visible && !w.minimized,"
      " w.get_frame_rect().width, w.get_frame_rect().height]"
      ".join('|'); }).join(';')");
  std::vector<ShellWindow> windows;
  if (!out) return windows;
  std::istringstream rows(*out);
  for (std::string row; std::getline(rows, row, ';');) {
    std::vector<std::string> f;
    std::istringstream fields(row);
    for (std::string field; std::getline(fields, field, '|');) f.push_back(field);
    // Rows with fewer than eight fields are skipped; fields nine to eleven default to false or
    // empty, which is what GNOME's rows get.
    if (f.size() < 8) continue;
    windows.push_back({f[0], f[1], f[2] == "true", f[3] == "true", f[4] == "true", f[5] == "true",
                       std::atoi(f[6].c_str()), std::atoi(f[7].c_str()),
                       f.size() > 8 && f[8] == "true", f.size() > 9 && f[9] == "true",
                       f.size() > 10 ? f[10] : std::string()});
  }
  return windows;
}

std::optional<std::string> DesktopSession::KWinScript(const std::string& body) const {
  // Each script has a name of its own, which marks its line in KWin's output.
  const std::string name = "tessary-probe-" + std::to_string(++scripts_);
  const fs::path file = UserFolder("home") / (name + ".js");
  // The script prints its name and the body's result on one line; the marker below expects KWin to
  // log that line after "js: ".
  WriteText(file, "print('" + name + " ' + (function () { " + body + " })());\n");
  // Written by root into the user's 0700 home, so the file has to be handed to the user before
  // KWin, running as the user, can read it.
  if (chown(file.c_str(), uid_, gid_) != 0) return std::nullopt;
  const auto call = [this](const std::vector<std::string>& method) {
    std::vector<std::string> argv{"gdbus", "call", "--session", "--dest", "org.kde.KWin",
                                  "--object-path", "/Scripting", "--method"};
    argv.insert(argv.end(), method.begin(), method.end());
    return Run(argv);
  };
  std::optional<std::string> value;
  if (call({"org.kde.kwin.Scripting.loadScript", file.string(), name}).status == 0 &&
      call({"org.kde.kwin.Scripting.start"}).status == 0) {
    const std::string marker = "js: " + name + " ";
    // Polls kwin.log for up to five seconds, and only a finished line counts, so a half-written
    // line is read on a later pass. If nothing is found, value stays nullopt.
    WaitUntil(5s, [&] {
      const std::string log = testkit::ReadFile(folder_ / "kwin.log");
      const auto at = log.find(marker);
      if (at == std::string::npos) return false;
      const auto end = log.find('\n', at);
      if (end == std::string::npos) return false;
      value = log.substr(at + marker.size(), end - at - marker.size());
      return true;
    });
  }
  // Unloads and deletes the probe even when loading, starting or the wait failed.
  call({"org.kde.kwin.Scripting.unloadScript", name});
  fs::remove(file);
  return value;
}

void DesktopSession::Minimize(const std::string& title) const {
  (void)KWinScript("workspace.clientList().filter(c => c.caption == " + JsString(title) +
                   ").forEach(c => { c.minimized = true; }); return true;");
}

std::optional<std::pair<int, int>> DesktopSession::PanelPixels(
    const std::function<bool(int r, int g, int b)>& match) const {
  std::smatch m;
  const std::string panel =
      KWinScript("const p = workspace.clientList().find(c => c.dock);"
                 " return p ? [p.x, p.y, p.width, p.height].join(',') : '';")
          .value_or("");
  // The dock's geometry, such as "0,728,1024,40", gives the crop 1024x40+0+728 and the offset
  // added to the result.
  if (!std::regex_search(panel, m, std::regex(R"((\d+),(\d+),(\d+),(\d+))"))) return std::nullopt;
  const int x0 = std::stoi(m[1]), y0 = std::stoi(m[2]);
  const fs::path shot = UserFolder("home") / "panel.ppm";
  if (Run({"import", "-window", "root", "-crop", m[3].str() + "x" + m[4].str() + "+" + m[1].str() +
                                                    "+" + m[2].str(),
           "-depth", "8", "ppm:" + shot.string()})
          .status != 0)
    return std::nullopt;
  // A binary PPM: "P6", width, height, largest value (255), then RGB bytes.
  const std::string data = testkit::ReadFile(shot);
  // rfind at position 0 serves as a prefix test.
  if (data.rfind("P6", 0) != 0) return std::nullopt;
  std::size_t at = 2;
  int header[3] = {0, 0, 0};
  // Reads width, height and the largest value. stoi on an eight-byte slice stops at the first
  // non-digit, and used moves past the digits it took.
  for (int& field : header) {
    at = NextField(data, at);
    std::size_t used = 0;
    try {
      field = std::stoi(data.substr(at, 8), &used);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    at += used;
  }
  // A PPM header ends with one blank byte before the pixels; skipping more would misalign every
  // pixel.
  ++at;  // the one blank before the pixels
  const int width = header[0], height = header[1];
  // Only 8-bit samples are read, and the data must hold width*height*3 bytes after the header:
  // 1024x40 needs 122880.
  if (header[2] != 255 || data.size() < at + static_cast<std::size_t>(width) * height * 3)
    return std::nullopt;
  long sumX = 0, sumY = 0, count = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at +
                                                             (static_cast<std::size_t>(y) * width + x) * 3);
      if (!match(p[0], p[1], p[2])) continue;
      sumX += x;
      sumY += y;
      ++count;
    }
  if (count == 0) return std::nullopt;
  // Returns the centroid of the matching pixels, shifted by the panel's origin: matches at x 100
  // and 102 on row 10 of a panel at (0,728) give (101, 738).
  return std::make_pair(x0 + static_cast<int>(sumX / count), y0 + static_cast<int>(sumY / count));
}

// SIGKILL ends plasmashell without any chance to clean up, as a crash would; it then waits up to
// ten seconds for the process to end.
void DesktopSession::CrashPanel() {
  if (!panel_) return;
  panel_->Signal(SIGKILL);
  panel_->Wait(10s);
}

void DesktopSession::Keys(const std::vector<std::string>& keys) const {
  // Keys are sent one at a time with 150 ms between them.
  std::vector<std::string> argv{"xdotool", "key", "--delay", "150"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  Run(argv);
}

std::optional<std::pair<int, int>> DesktopSession::PanelIcon(const std::string& part) const {
  // A hidden or missing icon returns '', which Point turns into nullopt.
  return Point(Eval("(() => { " + FindIcon(part) + "if (!e || !e[1].visible) return ''; const a = e[1]; " +
                    kMiddle + " })()"));
}

bool DesktopSession::MenuOpen(const std::string& part) const {
  // Only the exact reply true counts, so a failed Eval or a missing icon reads as closed.
  return Eval("(() => { " + FindIcon(part) + "return !!e && e[1].menu.isOpen; })()") == "true";
}

std::optional<std::pair<int, int>> DesktopSession::MenuItem(const std::string& part,
                                                       const std::string& label) const {
  // Only an item whose label text equals label exactly is placed; a closed menu or no match gives
  // nullopt.
  return Point(Eval("(() => { " + FindIcon(part) +
                    "if (!e || !e[1].menu.isOpen) return ''; const a = e[1].menu._getMenuItems()"
                    ".find(i => i.label && i.label.text === " + JsString(label) +
                    "); if (!a) return ''; " + kMiddle + " })()"));
}

namespace {
// Collects every hex window id in xprop's output in one spelling: 0x0040000a becomes 0x40000a.
std::vector<std::string> Ids(const std::string& text) {
  std::vector<std::string> ids;
  static const std::regex id("0x[0-9a-fA-F]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator();
       ++it) {
    // One spelling for every tool: no leading zeros.
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(it->str(), nullptr, 16));
    ids.push_back(hex);
  }
  return ids;
}
}  // namespace

std::vector<std::string> DesktopSession::ViewableWindows(const std::string& title) const {
  std::vector<std::string> out;
  // xdotool search prints decimal ids, one per line. Each is turned into the hex spelling Ids
  // uses, so 4194314 becomes 0x40000a.
  std::istringstream lines(Run({"xdotool", "search", "--name", title}).out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(line));
    // Only windows whose map state xwininfo reports as IsViewable are kept.
    if (Run({"xwininfo", "-id", hex}).out.find("Map State: IsViewable") != std::string::npos)
      out.push_back(hex);
  }
  return out;
}

std::vector<std::string> DesktopSession::ManagedWindows() const {
  // Lists the windows in the root's _NET_CLIENT_LIST; an unset property gives an empty list.
  return Ids(Run({"xprop", "-root", "_NET_CLIENT_LIST"}).out);
}

std::string DesktopSession::ActiveWindow() const {
  // When the root's _NET_ACTIVE_WINDOW holds no id Ids can match, the result is empty.
  const auto ids = Ids(Run({"xprop", "-root", "_NET_ACTIVE_WINDOW"}).out);
  return ids.empty() ? std::string() : ids.front();
}

void DesktopSession::Click(int x, int y, int count) const {
  // Moves the pointer, then clicks button 1 count times with 60 ms between clicks.
  Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "--repeat",
       std::to_string(count), "--delay", "60", "1"});
}

std::string DesktopSession::Notifications() const {
  // Each source becomes "title: n1 / body, n2 / body", with sources joined by "; "; a failed Eval
  // gives an empty string.
  return Eval("Main.messageTray.getSources().map(s => s.title + ': ' + s.notifications.map(n =>"
              " n.title + ' / ' + n.bannerBodyText).join(', ')).join('; ')")
      .value_or("");
}

bool DesktopSession::Screenshot(const fs::path& file) const {
  // The picture is taken into the user's home first, because import runs as the user and may not
  // be able to write to file's folder.
  const fs::path shot = UserFolder("home") / "screen.png";
  // GNOME's nested screen is the top-left part of Xvfb's.
  std::vector<std::string> argv{"import", "-window", "root"};
  // Only GNOME's capture is cropped, to its nested 800x600 screen.
  if (desktop_ == Desktop::Gnome) argv.insert(argv.end(), {"-crop", "800x600+0+0"});
  argv.push_back(shot.string());
  if (Run(argv).status != 0) return false;
  std::error_code ec;
  // Returns false on a failed copy as well as a failed capture; the error_code overload keeps
  // copy_file from throwing.
  fs::copy_file(shot, file, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

// This and the bus helpers below get Runner, so their tools run as the user against the private
// session bus.
std::vector<std::string> DesktopSession::RegisteredItems() const { return WatcherItems(Runner()); }

std::string DesktopSession::Property(const std::string& service, const std::string& path,
                            const std::string& interface, const std::string& name) const {
  return BusProperty(Runner(), service, path, interface, name);
}

testkit::ToolResult DesktopSession::Call(const std::string& service, const std::string& path,
                                     const std::string& method, const std::vector<std::string>& args) const {
  return BusCall(Runner(), service, path, method, args);
}

BusRunner DesktopSession::Runner() const {
  // Captures this, so the returned function must not outlive the session.
  return [this](const std::vector<std::string>& argv) { return Run(argv); };
}

}  // namespace tessary::desk
