#include "NetworkWatch.h"

namespace tessary::qt {

NetworkWatch::NetworkWatch(int fd, std::function<bool()> drain) : drain_(std::move(drain)) {
  if (fd < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  notifier_->setEnabled(false);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    if (drain_() && onChange_) onChange_();
  });
}

void NetworkWatch::SetChangeHandler(std::function<void()> onChange) {
  onChange_ = std::move(onChange);
  // Without a handler the loop does not look: notices wait in the socket.
  if (notifier_) notifier_->setEnabled(static_cast<bool>(onChange_));
}

}  // namespace tessary::qt
