#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Services.h"

namespace tessary {

// The program's view of the printers: the list read once at first use and
// the index of the default printer in it, kept until ResetPrinterIndex.
class TPrinter {
 public:
  explicit TPrinter(IPrinterService& service) : service_(service) {}

  // Printer names, read from the service at first use and never again.
  [[nodiscard]] const std::vector<std::string>& Printers();
  // Index in Printers() of the user's default printer (first entry equal
  // without regard to case), or -1 when there is none. Cached.
  [[nodiscard]] int PrinterIndex();
  // Forgets the cached index so the next read asks the system again.
  void ResetPrinterIndex() { index_.reset(); }

  [[nodiscard]] IPrinterService& Service() { return service_; }

 private:
  IPrinterService& service_;
  std::optional<std::vector<std::string>> printers_;
  std::optional<int> index_;
};

// Equality without regard to ASCII letter case.
[[nodiscard]] bool SameTextIgnoringCase(const std::string& a, const std::string& b);

}  // namespace tessary
