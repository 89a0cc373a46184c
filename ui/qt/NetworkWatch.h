#pragma once
// Network change notices on the Qt event loop: it watches a descriptor
// (QSocketNotifier), so there is no thread and no polling.

#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "Services.h"

namespace tessary::qt {

class NetworkWatch final : public INetworkWatch {
 public:
  // `drain` reads what waits on `fd` and says whether it told of a change.
  // The loop watches `fd` only while there is a handler; with an `fd` of -1
  // no notice ever comes.
  NetworkWatch(int fd, std::function<bool()> drain);
  NetworkWatch(const NetworkWatch&) = delete;
  NetworkWatch& operator=(const NetworkWatch&) = delete;

  void SetChangeHandler(std::function<void()> onChange) override;

 private:
  std::function<bool()> drain_;
  std::function<void()> onChange_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tessary::qt
