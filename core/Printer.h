#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Services.h"

namespace tessary {

// The program's view of the printers: the names as last read from the
// service, and the default printer as last read, kept until ResetPrinterIndex.
class TPrinter {
 public:
  explicit TPrinter(IPrinterService& service) : service_(service) {}

  // Whether a listing has succeeded yet.
  [[nodiscard]] bool PrintersRead() const { return printers_.has_value(); }
  // The names as last read; empty until a listing succeeds.
  [[nodiscard]] const std::vector<std::string>& Printers() const;
  // Lists the printers again. When that fails the names stay as they were and
  // the service's error goes to the caller.
  void ReadPrinters();
  // Index in Printers() of the default printer as last read (the first entry
  // equal without regard to case), or -1 when there is none or no list yet.
  // The default is asked for at the first use after a reset and then kept,
  // so a new list is searched for the same name.
  [[nodiscard]] int PrinterIndex();
  // Forgets the default so the next read asks the system again.
  void ResetPrinterIndex();

  [[nodiscard]] IPrinterService& Service() { return service_; }

 private:
  IPrinterService& service_;
  std::optional<std::vector<std::string>> printers_;
  std::optional<std::optional<std::string>> default_;  // asked for; the name when there is one
  std::optional<int> index_;                           // default_ in printers_
};

// Equality without regard to ASCII letter case, as CUPS compares names.
[[nodiscard]] bool SameTextIgnoringCase(const std::string& a, const std::string& b);

// The index of the first of `names` equal to `name` without regard to letter
// case, or -1.
[[nodiscard]] int FindPrinterName(const std::vector<std::string>& names, const std::string& name);

}  // namespace tessary
