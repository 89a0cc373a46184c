#include "USock.h"

namespace tessary {

namespace {
// Longest line: 3 addresses of 15 characters, the longest words, CR LF.
constexpr std::size_t kMaxLineLength = 132;

void AppendAddress(std::string& out, const IPv4Address& a) {
  char text[16];
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i) text[n++] = '.';
    const unsigned v = a[i];
    if (v >= 100) text[n++] = static_cast<char>('0' + v / 100);
    if (v >= 10) text[n++] = static_cast<char>('0' + v / 10 % 10);
    text[n++] = static_cast<char>('0' + v % 10);
  }
  out.append(text, n);
}

void AppendInterfaceLine(std::string& out, const InterfaceEntry& entry) {
  out += " IP=";
  AppendAddress(out, entry.address);
  out += ", Mask=";
  AppendAddress(out, entry.netmask);
  out += ", Broadcast=";
  AppendAddress(out, entry.broadcast);
  out += ',';
  const std::uint32_t flags = entry.flags;
  out += (flags & kIfUp) ? " Interface UP," : " Interface DOWN,";
  out += (flags & kIfBroadcast) ? " Broadcasts supported," : " Broadcasts NOT supported,";
  out += (flags & kIfLoopback) ? " Loopback interface" : " Network interface";
  out += "\r\n";
}
}  // namespace

std::string FormatInterfaceLine(const InterfaceEntry& entry) {
  std::string line;
  line.reserve(kMaxLineLength);
  AppendInterfaceLine(line, entry);
  return line;
}

std::string GetInterfaceReport(IInterfaceSource& source) {
  std::string report;
  try {
    const std::vector<InterfaceEntry> entries = source.ListIPv4Entries();
    report.reserve(entries.size() * kMaxLineLength);
    for (const auto& entry : entries) AppendInterfaceLine(report, entry);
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
