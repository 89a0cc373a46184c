#pragma once
// One call of the printer service to the print server, every wait of it
// under one deadline: resolving the server's name, connecting, the
// encryption upgrade, sending, and reading each header line and the body.
// A server that is slow but answers in time works; one that drips, never
// ends its answer or never answers costs the deadline and no more, and an
// answer is never held beyond what a listing of a large server needs.
//
// libcups's own request functions are not used for the exchange: they wait
// without end for some answers, reconnect on their own, and ask for a
// password on the terminal.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "CupsRequests.h"

namespace tessary::cups {

class Watchdog;

class Call {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Call(Clock::duration limit);
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // Connects unless connected; Answered when it is.
  [[nodiscard]] Answer Open();
  // Sends the request and reads the whole answer, connecting first when
  // there is no usable connection. Failed and TimedOut answers leave no
  // connection behind.
  [[nodiscard]] Answer Ask(const Ipp& request);
  // Whether the server is on this machine; nullopt before a connection.
  [[nodiscard]] std::optional<bool> RemoteServer() const { return remote_; }

 private:
  [[nodiscard]] Answer Connect();
  [[nodiscard]] Answer Upgrade();
  // Sets `upgradeWanted` when the server asks for encryption first.
  [[nodiscard]] Answer Exchange(const Ipp& request, bool& upgradeWanted);
  // The failure as it stands: past the deadline every failure is its doing.
  [[nodiscard]] Answer Failure(Answer::Kind kind, std::string message = {});
  void Drop();

  Clock::time_point deadline_;
  std::unique_ptr<Watchdog> watchdog_;
  Connection http_;
  std::optional<bool> remote_;
};

}  // namespace tessary::cups
