#pragma once

namespace tessary {

// The kernel's notices of IPv4 address and link changes (rtnetlink), on a
// non-blocking socket for the event loop to watch. Routes, neighbours and
// IPv6 addresses are not asked for.
class NetlinkNotices {
 public:
  // Fd() is -1 when the socket cannot be had.
  NetlinkNotices();
  ~NetlinkNotices();
  NetlinkNotices(const NetlinkNotices&) = delete;
  NetlinkNotices& operator=(const NetlinkNotices&) = delete;

  [[nodiscard]] int Fd() const { return fd_; }
  // Reads every notice that waits, without blocking. True when one told of
  // an address or link change, or when notices were lost (a full buffer).
  bool Drain();

 private:
  int fd_ = -1;
};

}  // namespace tessary
