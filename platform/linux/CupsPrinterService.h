#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Services.h"

namespace tessary {

// The printer service over libcups, for the print server that CUPS_SERVER,
// client.conf or the library's default names.
//
// Names. Every queue of the server the user can print to is listed: printers
// and classes alike (a class is a destination like any other), and each of
// the user's instances from the lpoptions files as "name/instance" right
// after its queue; the list is the one `lpstat -e` shows. Printers that are
// only announced on the network, with no queue on the server, are not
// listed. A name is passed on exactly as CUPS gives it, byte for byte.
//
// Order. Queue name compared without regard to ASCII case, then the queue
// itself before its instances, instances compared the same way: the order
// CUPS keeps its destinations in.
//
// Default. The destination CUPS resolves for this user, as `lpstat -d` does:
// LPDEST, then PRINTER (unless it is "lp"), then the lpoptions files, then the
// server's default; an instance comes back as "name/instance", as in the list.
//
// Setting the default writes the user's lpoptions file with the very bytes
// `lpoptions -d` writes, keeping the other settings in it.
//
// The server is asked only for what each call needs, and every call opens
// its own connection with short timeouts: a stopped or unreachable server
// makes a listing or a switch fail within seconds, and gives no default.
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
