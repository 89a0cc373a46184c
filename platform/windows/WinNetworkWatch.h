#pragma once
#include <windows.h>

#include <functional>

#include "Services.h"

namespace tessary::win {

// Notices of IPv4 address changes from NotifyAddrChange. The system signals
// an event; a wait of the thread pool then posts a message to a message-only
// window of the thread that made the watch, so the handler runs in that
// thread's message loop. The request is made again before each notice is
// handed on, so a change during the check that follows is not missed; a
// notice that comes while there is no handler is told to the next one.
// A request that fails, at once or when it completes, is made again after a
// pause that doubles up to a minute while it keeps failing; once one is out
// again the handler is told, for what changed while nothing was watched.
class TWinNetworkWatch final : public INetworkWatch {
 public:
  static constexpr UINT kFirstRetryMs = 1000;
  static constexpr UINT kLongestRetryMs = 60000;

  // The system's calls, or a test's stand-ins with their contracts.
  struct Api {
    DWORD(WINAPI* request)(HANDLE* handle, OVERLAPPED* overlapped);
    BOOL(WINAPI* cancel)(OVERLAPPED* overlapped);
  };
  [[nodiscard]] static Api SystemApi();

  explicit TWinNetworkWatch(Api api = SystemApi(), UINT firstRetryMs = kFirstRetryMs);
  ~TWinNetworkWatch() override;
  TWinNetworkWatch(const TWinNetworkWatch&) = delete;
  TWinNetworkWatch& operator=(const TWinNetworkWatch&) = delete;

  void SetChangeHandler(std::function<void()> onChange) override;
  // Whether a request is out, so a change will be told.
  [[nodiscard]] bool Watching() const { return wait_ != nullptr; }

 private:
  struct Request;
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static void CALLBACK Signalled(void* context, BOOLEAN timedOut);
  // Makes the request; true when it is out. One that fails is made again later.
  bool Arm();
  void RetryLater();
  void OnSignalled();
  void OnRetry();
  void Tell();

  Api api_;
  HWND window_ = nullptr;
  Request* request_ = nullptr;
  HANDLE wait_ = nullptr;
  std::function<void()> onChange_;
  bool missed_ = false;
  UINT firstRetryMs_;
  UINT retryMs_;
};

}  // namespace tessary::win
