#include "USock.h"

namespace tessary {

namespace {
void AppendAddress(std::string& out, const IPv4Address& a) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i) out += '.';
    out += std::to_string(a[i]);
  }
}
}  // namespace

std::string FormatInterfaceLine(const InterfaceEntry& entry) {
  std::string line;
  line.reserve(120);
  line += " IP=";
  AppendAddress(line, entry.address);
  line += ", Mask=";
  AppendAddress(line, entry.netmask);
  line += ", Broadcast=";
  AppendAddress(line, entry.broadcast);
  line += ',';
  const std::uint32_t flags = entry.flags;
  line += (flags & kIfUp) ? " Interface UP," : " Interface DOWN,";
  line += (flags & kIfBroadcast) ? " Broadcasts supported," : " Broadcasts NOT supported,";
  line += (flags & kIfLoopback) ? " Loopback interface" : " Network interface";
  line += "\r\n";
  return line;
}

std::string GetInterfaceReport(IInterfaceSource& source) {
  std::string report;
  try {
    for (const auto& entry : source.ListIPv4Entries()) report += FormatInterfaceLine(entry);
  } catch (...) {
    // The report never fails: what was built so far stays.
  }
  return report;
}

std::vector<std::string> SplitReportLines(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(report.substr(start));
      break;
    }
    lines.push_back(report.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace tessary
