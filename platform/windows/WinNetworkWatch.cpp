#include "WinNetworkWatch.h"

// clang-format off
#include <winsock2.h>
#include <iphlpapi.h>
// clang-format on

#include <algorithm>

namespace tessary::win {

namespace {
constexpr UINT kNoticeMessage = WM_APP + 1;
constexpr UINT kMissedMessage = WM_APP + 2;
constexpr UINT_PTR kRetryTimer = 1;
constexpr const wchar_t* kClassName = L"TessaryNetworkWatch";
}  // namespace

// Lives on the heap: the system writes the request's outcome into it.
struct TWinNetworkWatch::Request {
  OVERLAPPED overlapped{};
  HANDLE event = nullptr;
  HANDLE handle = nullptr;  // the system's; never closed by the caller
  bool out = false;
};

TWinNetworkWatch::Api TWinNetworkWatch::SystemApi() { return {&NotifyAddrChange, &CancelIPChangeNotify}; }

TWinNetworkWatch::TWinNetworkWatch(Api api, UINT firstRetryMs)
    : api_(api), firstRetryMs_(std::max(firstRetryMs, 1u)), retryMs_(firstRetryMs_) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);  // fails harmlessly when a watch registered it before
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (!window_) return;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  request_ = new Request;
  request_->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (request_->event) Arm();
}

TWinNetworkWatch::~TWinNetworkWatch() {
  // Waits for a running callback, so none posts after this.
  if (wait_) UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
  if (window_) DestroyWindow(window_);
  if (!request_) return;
  if (request_->out) {
    if (!api_.cancel(&request_->overlapped)) {
      // The system still holds the request and may write into it: it stays.
      return;
    }
    WaitForSingleObject(request_->event, 1000);
  }
  if (request_->event) CloseHandle(request_->event);
  delete request_;
}

void TWinNetworkWatch::SetChangeHandler(std::function<void()> onChange) {
  onChange_ = std::move(onChange);
  // Told from the loop, as any notice.
  if (onChange_ && missed_ && PostMessageW(window_, kMissedMessage, 0, 0)) missed_ = false;
}

void TWinNetworkWatch::Tell() {
  if (onChange_)
    onChange_();
  else
    missed_ = true;  // kept for the handler to come
}

bool TWinNetworkWatch::Arm() {
  Request& r = *request_;
  ResetEvent(r.event);
  r.overlapped = OVERLAPPED{};
  r.overlapped.hEvent = r.event;
  r.out = api_.request(&r.handle, &r.overlapped) == ERROR_IO_PENDING;
  if (!r.out) {
    RetryLater();
    return false;
  }
  if (RegisterWaitForSingleObject(&wait_, r.event, Signalled, this, INFINITE,
                                  WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD))
    return true;
  wait_ = nullptr;
  // The request is used again only once the system has let go of it.
  r.out = !api_.cancel(&r.overlapped) || WaitForSingleObject(r.event, 1000) != WAIT_OBJECT_0;
  if (!r.out) RetryLater();
  return false;
}

void TWinNetworkWatch::RetryLater() {
  // A pause, not a loop: a request that fails at once would fail as fast again.
  if (!SetTimer(window_, kRetryTimer, retryMs_, nullptr)) return;
  retryMs_ = std::min(retryMs_ * 2, std::max(kLongestRetryMs, firstRetryMs_));
}

void TWinNetworkWatch::OnRetry() {
  KillTimer(window_, kRetryTimer);
  if (request_->out) return;
  if (Arm()) Tell();
}

void CALLBACK TWinNetworkWatch::Signalled(void* context, BOOLEAN) {
  // A thread of the pool: only hand the notice to the watch's own thread.
  PostMessageW(static_cast<TWinNetworkWatch*>(context)->window_, kNoticeMessage, 0, 0);
}

void TWinNetworkWatch::OnSignalled() {
  if (!wait_) return;
  UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
  wait_ = nullptr;
  request_->out = false;
  if (request_->overlapped.Internal != 0) {
    RetryLater();
    return;
  }
  retryMs_ = firstRetryMs_;
  Arm();
  Tell();
}

LRESULT CALLBACK TWinNetworkWatch::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kNoticeMessage || message == kMissedMessage) {
    if (auto* self = reinterpret_cast<TWinNetworkWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      if (message == kNoticeMessage)
        self->OnSignalled();
      else
        self->Tell();
    }
    return 0;
  }
  if (message == WM_TIMER && wParam == kRetryTimer) {
    if (auto* self = reinterpret_cast<TWinNetworkWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
      self->OnRetry();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tessary::win
