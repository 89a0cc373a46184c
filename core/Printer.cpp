#include "Printer.h"

#include <algorithm>

namespace tessary {

namespace {
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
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
