#pragma once
// A Wayland desktop for the end-to-end test: a headless sway with a private
// D-Bus session bus, waybar's tray as the StatusNotifierItem host and mako as
// the notification server. sway refuses to run as root, so the desktop and
// the programs on it run as the unprivileged user "nobody", with a runtime
// folder of their own. Everything started here ends with the object.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "LinuxTestKit.h"
#include "XDesk.h"

namespace tessary::desk {

// Why the Wayland desktop cannot be had on this machine, or empty when it can.
std::string WaylandDeskUnavailableReason();

// A top-level window as sway's tree has it.
struct SwayWindow {
  std::string appId;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
  bool focused = false;
  bool floating = false;
  bool fullscreen = false;
};

class WaylandDesk {
 public:
  // Starts the session bus and sway; `folder` must exist (it is opened to the user).
  explicit WaylandDesk(const std::filesystem::path& folder);
  ~WaylandDesk();
  WaylandDesk(const WaylandDesk&) = delete;
  WaylandDesk& operator=(const WaylandDesk&) = delete;

  void StartTray();
  void StopTray();
  void StartNotifications();

  // A folder the user owns.
  [[nodiscard]] std::filesystem::path UserFolder(const std::string& name) const;
  // `argv` run as the desktop's user, in the desktop's environment plus `env`.
  [[nodiscard]] std::vector<std::string> AsUser(const std::vector<std::string>& argv,
                                                const std::vector<std::string>& env = {}) const;
  // A tool run as the user; its standard output.
  [[nodiscard]] testkit::ToolResult Run(const std::vector<std::string>& argv) const;

  [[nodiscard]] std::vector<SwayWindow> Windows() const;
  // The screen as an image; false when grim failed.
  bool Screenshot(const std::filesystem::path& file) const;

  // The session bus: names, properties (busctl's text form) and calls.
  [[nodiscard]] std::vector<std::string> RegisteredItems() const;
  [[nodiscard]] std::string Property(const std::string& service, const std::string& path,
                                     const std::string& interface, const std::string& name) const;
  // gdbus call: `method` is "interface.Member"; its printed reply.
  testkit::ToolResult Call(const std::string& service, const std::string& path,
                           const std::string& method, const std::vector<std::string>& args) const;
  // What makoctl lists, as JSON.
  [[nodiscard]] std::string Notifications() const;

  [[nodiscard]] const std::filesystem::path& Logs() const { return folder_; }

 private:
  // Run, as the bus helpers take it.
  [[nodiscard]] std::function<testkit::ToolResult(const std::vector<std::string>&)> Runner() const;
  std::filesystem::path folder_;
  std::filesystem::path run_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::string waylandDisplay_;
  std::string swaySocket_;
  std::vector<std::string> sanitizerEnv_;
  std::optional<Child> bus_;
  std::optional<Child> sway_;
  std::optional<Child> tray_;
  std::optional<Child> notifications_;
};

}  // namespace tessary::desk
