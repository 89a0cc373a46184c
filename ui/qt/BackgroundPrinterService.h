#pragma once
// The printer service as the user-interface thread uses it: each call runs on
// a worker thread while the caller waits in a local event loop, so the tray
// menu, the windows, the timers, the network watch and a later start's
// request are handled while the print server takes its time. The core still
// reads each call as synchronous and meets what runs meanwhile by its rules.
//
// A call that waits when the program is told to end is abandoned: the caller
// gets CallAbandoned at once, and the worker finishes the call on its own or
// ends with the process. The worker is never joined; it shares the service
// it calls and owns all a call uses, so nothing it touches goes with main().

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Services.h"

namespace tessary::qt {

class BackgroundPrinterService final : public IPrinterService {
 public:
  explicit BackgroundPrinterService(std::shared_ptr<IPrinterService> service);
  // Lets the worker go once its call, if any, has ended.
  ~BackgroundPrinterService() override;
  BackgroundPrinterService(const BackgroundPrinterService&) = delete;
  BackgroundPrinterService& operator=(const BackgroundPrinterService&) = delete;

  std::vector<std::string> ListPrinters() override;
  std::optional<std::string> DefaultPrinter() override;
  void SetDefaultPrinter(const std::string& name) override;

 private:
  struct Worker;
  template <class Result>
  Result Call(std::function<Result(IPrinterService&)> call);

  std::shared_ptr<Worker> worker_;
};

}  // namespace tessary::qt
