#pragma once
#include <cstdint>
#include <functional>

#include "Services.h"

namespace tessary {

// The check timer: the enabled state (the monitoring flag) and the interval,
// with the window timer's rules on top of a platform backend:
// enabling starts a count of one interval, disabling stops it, a new interval
// on an enabled timer restarts the count, setting the value it already has
// does nothing, and an interval of 0 gives no ticks while the timer still
// counts as enabled.
class TTimer {
 public:
  explicit TTimer(ITimerBackend& backend);
  // Stops the count and takes back the tick handler: the backend may outlive
  // the timer.
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  [[nodiscard]] bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  [[nodiscard]] std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t intervalMs);

  std::function<void()> OnTimer;

 private:
  void Update();

  ITimerBackend& backend_;
  bool enabled_ = false;
  std::uint32_t interval_ = 60000;
};

// Milliseconds for an interval of `seconds`, computed in 32 bits:
// (seconds x 1000) mod 2^32.
[[nodiscard]] constexpr std::uint32_t IntervalMs(std::int32_t seconds) {
  return static_cast<std::uint32_t>(seconds) * 1000u;
}

}  // namespace tessary
