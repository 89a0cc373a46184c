#include "Printer.h"

#include <algorithm>

namespace tessary {

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    // Differing only in the case bit, and a letter: the same letter.
    const auto lower = static_cast<unsigned char>(x | 0x20);
    if (lower != (y | 0x20) || lower < 'a' || lower > 'z') return false;
  }
  return true;
}

const std::vector<std::string>& TPrinter::Printers() {
  if (!printers_) printers_ = service_.ListPrinters();
  return *printers_;
}

int TPrinter::PrinterIndex() {
  if (!index_) {
    int found = -1;
    if (const auto name = service_.DefaultPrinter()) {
      const auto& list = Printers();
      const auto it = std::find_if(list.begin(), list.end(),
                                   [&](const std::string& p) { return SameTextIgnoringCase(p, *name); });
      if (it != list.end()) found = static_cast<int>(it - list.begin());
    }
    index_ = found;
  }
  return *index_;
}

}  // namespace tessary
