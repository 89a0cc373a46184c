#pragma once
#include <cstdint>

#include "Services.h"

namespace tessary {

class TMainForm;

// Checks at once when the network changes, on top of the interval. A notice
// (re)starts a settling time, since one change brings several notices; when
// it ends and the interface report differs from the one the last check used,
// the form runs an automatic check, as a tick does. Notices are ignored while
// automatic checks are off (the timer disabled, which includes start-up, or
// an interval of 0); one that comes during a check is kept for after it, and
// a settling time that ends while the printer list is read waits for it.
class TSettledCheck {
 public:
  static constexpr std::uint32_t kSettleMs = 1000;

  // `settle` is a timer of its own, used one count at a time.
  TSettledCheck(TMainForm& form, IInterfaceSource& interfaces, INetworkWatch& watch,
                ITimerBackend& settle);
  // Stops the count and takes back both handlers: the watch and the timer may
  // outlive this object.
  ~TSettledCheck();
  TSettledCheck(const TSettledCheck&) = delete;
  TSettledCheck& operator=(const TSettledCheck&) = delete;

 private:
  void Changed();
  void Settled();
  void Restart();
  [[nodiscard]] bool AutomaticChecksOn() const;

  TMainForm& form_;
  IInterfaceSource& interfaces_;
  INetworkWatch& watch_;
  ITimerBackend& settle_;
};

}  // namespace tessary
