/*
 * Builds busctl and gdbus command lines for reading a D-Bus property, calling a method and listing
 * the StatusNotifierWatcher's registered items. Every command goes through the caller's BusRunner,
 * which decides how and as whom the tool runs. Results stay as the tools' text; only the watcher's
 * item list is parsed.
 */
#include "SessionBus.h"

#include <regex>

namespace tessary::desk {

std::string BusProperty(const BusRunner& run, const std::string& service, const std::string& path,
                        const std::string& interface, const std::string& name) {
  // Only standard output is returned and the exit status is dropped, so a failed read shows only
  // as whatever text busctl printed.
  return run({"busctl", "--user", "get-property", service, path, interface, name}).out;
}

testkit::ToolResult BusCall(const BusRunner& run, const std::string& service,
                            const std::string& path, const std::string& method,
                            const std::vector<std::string>& args) {
  // The trailing "--" ends gdbus's own options, so an argument that starts with a dash, such as a
  // negative number, reaches the method as an argument.
  std::vector<std::string> argv{"gdbus", "call", "--session", "--dest", service,
                                "--object-path", path, "--method", method, "--"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv);
}

std::vector<std::string> WatcherItems(const BusRunner& run) {
  const std::string out = BusProperty(run, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                      "org.kde.StatusNotifierWatcher",
                                      "RegisteredStatusNotifierItems");
  std::vector<std::string> items;
  // Each double-quoted run becomes one item and the rest is skipped. For example, `as 2
  // ":1.5/Item" "org.a"` yields two items and drops the count. Empty output gives an empty list.
  static const std::regex quoted("\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), quoted); it != std::sregex_iterator(); ++it)
    items.push_back((*it)[1]);
  return items;
}

}  // namespace tessary::desk
