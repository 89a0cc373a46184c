#include "Timer.h"

namespace tessary {

TTimer::TTimer(ITimerBackend& backend) : backend_(backend) {
  backend_.SetTickHandler([this] {
    if (enabled_ && interval_ != 0 && OnTimer) OnTimer();
  });
}

TTimer::~TTimer() {
  backend_.Stop();
  backend_.SetTickHandler({});
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void TTimer::SetInterval(std::uint32_t intervalMs) {
  if (intervalMs == interval_) return;
  interval_ = intervalMs;
  Update();
}

void TTimer::Update() {
  backend_.Stop();
  if (enabled_ && interval_ != 0) backend_.Start(interval_);
}

}  // namespace tessary
