#pragma once
// The session bus as a desk's user sees it: busctl and gdbus run through the
// desk's own `run` (as its user, with its bus address).

#include <functional>
#include <string>
#include <vector>

#include "LinuxTestKit.h"

namespace tessary::desk {

using BusRunner = std::function<testkit::ToolResult(const std::vector<std::string>&)>;

// A property as busctl prints it ("s \"Active\"\n").
[[nodiscard]] std::string BusProperty(const BusRunner& run, const std::string& service,
                                      const std::string& path, const std::string& interface,
                                      const std::string& name);
// A method call through gdbus, its arguments in gdbus's text form.
testkit::ToolResult BusCall(const BusRunner& run, const std::string& service,
                            const std::string& path, const std::string& method,
                            const std::vector<std::string>& args);
// The StatusNotifierWatcher's registered items.
[[nodiscard]] std::vector<std::string> WatcherItems(const BusRunner& run);

}  // namespace tessary::desk
