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
class TWinNetworkWatch final : public INetworkWatch {
 public:
  // The system's calls, or a test's stand-ins with their contracts.
  struct Api {
    DWORD(WINAPI* request)(HANDLE* handle, OVERLAPPED* overlapped);
    BOOL(WINAPI* cancel)(OVERLAPPED* overlapped);
  };
  [[nodiscard]] static Api SystemApi();

  explicit TWinNetworkWatch(Api api = SystemApi());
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
  void Arm();
  void OnSignalled();
  void Tell();

  Api api_;
  HWND window_ = nullptr;
  Request* request_ = nullptr;
  HANDLE wait_ = nullptr;
  std::function<void()> onChange_;
  bool missed_ = false;
};

}  // namespace tessary::win
