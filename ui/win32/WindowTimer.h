#pragma once
#include <windows.h>

#include <functional>

#include "Services.h"

namespace tessary::ui {

// The check timer as a window timer: its WM_TIMER reaches the owner window,
// which hands it to HandleTimer.
class TWinTimerBackend : public ITimerBackend {
 public:
  static constexpr UINT_PTR kTimerId = 1;

  explicit TWinTimerBackend(HWND owner, UINT_PTR id = kTimerId) : owner_(owner), id_(id) {}
  ~TWinTimerBackend() override { Stop(); }
  TWinTimerBackend(const TWinTimerBackend&) = delete;
  TWinTimerBackend& operator=(const TWinTimerBackend&) = delete;

  void Start(std::uint32_t intervalMs) override;
  void Stop() override;
  void SetTickHandler(std::function<void()> onTick) override { onTick_ = std::move(onTick); }

  // The owner's WM_TIMER; true when it was this timer's.
  bool HandleTimer(WPARAM id);
  [[nodiscard]] bool Running() const { return running_; }

 private:
  HWND owner_;
  UINT_PTR id_;
  bool running_ = false;
  std::function<void()> onTick_;
};

}  // namespace tessary::ui
