#pragma once
#include <string>
#include <vector>

#include "Services.h"

namespace tessary {

// The interface address report: one line per IPv4 entry, each ended by CR LF,
// e.g. " IP=192.0.2.10, Mask=255.255.255.0, Broadcast=192.0.2.255, Interface UP,
// Broadcasts supported, Network interface".
[[nodiscard]] std::string GetInterfaceReport(IInterfaceSource& source);
[[nodiscard]] std::string FormatInterfaceLine(const InterfaceEntry& entry);
// The report's lines without their CR LF; the final line break adds no line.
[[nodiscard]] std::vector<std::string> SplitReportLines(const std::string& report);

}  // namespace tessary
