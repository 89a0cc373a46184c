#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Services.h"

namespace tessary::win {

// The printers through the Windows spooler. Making a printer the default
// writes the user's "device" entry in the "windows" section and announces it
// with a WM_WININICHANGE broadcast that a hung window cannot block.
class TSpoolerPrinterService : public IPrinterService {
 public:
  explicit TSpoolerPrinterService(unsigned broadcastTimeoutMs = 5000)
      : broadcastTimeoutMs_(broadcastTimeoutMs) {}

  std::vector<std::string> ListPrinters() override;
  std::optional<std::string> DefaultPrinter() override;
  void SetDefaultPrinter(const std::string& name) override;

 private:
  unsigned broadcastTimeoutMs_;
};

// The "device" entry for a printer: device, driver and port joined by commas,
// as long as the names are (never cut to a fixed buffer).
[[nodiscard]] std::wstring ComposeDeviceEntry(const std::wstring& device,
                                              const std::wstring& driver,
                                              const std::wstring& port);

}  // namespace tessary::win
