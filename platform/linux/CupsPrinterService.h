#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Services.h"

namespace tessary {

// The printer service over libcups, for the print server that CUPS_SERVER,
// client.conf or the library's default names.
//
// Names. Every destination the user can print to is listed: printers and
// classes alike (a class is a destination like any other), and each of the
// user's instances from lpoptions as "name/instance" right after its queue.
// A name is passed on exactly as CUPS gives it, byte for byte.
//
// Order. Queue name compared without regard to ASCII case, then the queue
// itself before its instances, instances compared the same way. It is the
// order CUPS keeps its destinations in, applied here again so that the list
// does not depend on the library's version.
//
// Default. The destination CUPS resolves for this user, as `lpstat -d` does:
// LPDEST, then PRINTER (unless it is "lp"), then the lpoptions files, then the
// server's default; an instance comes back as "name/instance", as in the list.
//
// Setting the default writes the user's lpoptions file through the library,
// as `lpoptions -d` does, keeping the other settings in it.
//
// Every call opens its own connection with short timeouts, so a stopped or
// unreachable server gives an empty list and no default within seconds.
class CupsPrinterService final : public IPrinterService {
 public:
  // A server that takes the connection but never answers costs about
  // ioSeconds plus one second per call (as libcups 2.4 behaves).
  struct Timeouts {
    int connectMs = 2000;    // establishing the connection
    double ioSeconds = 1.0;  // silence while waiting for an answer
  };

  CupsPrinterService() = default;
  explicit CupsPrinterService(Timeouts timeouts) : timeouts_(timeouts) {}

  std::vector<std::string> ListPrinters() override;
  std::optional<std::string> DefaultPrinter() override;
  void SetDefaultPrinter(const std::string& name) override;

 private:
  Timeouts timeouts_;
};

// The server as the user knows it: a socket path, or host:port.
[[nodiscard]] std::string CupsServerLabel();

}  // namespace tessary
