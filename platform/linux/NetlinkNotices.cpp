#include "NetlinkNotices.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tessary {

namespace {

bool IsChange(std::uint16_t type) {
  return type == RTM_NEWADDR || type == RTM_DELADDR || type == RTM_NEWLINK || type == RTM_DELLINK;
}

// Walks one datagram's messages; copies each header, so no alignment is assumed.
bool TellsOfChange(const char* data, std::size_t size) {
  std::size_t offset = 0;
  while (size - offset >= sizeof(nlmsghdr)) {
    nlmsghdr header;
    std::memcpy(&header, data + offset, sizeof header);
    if (header.nlmsg_len < sizeof header || header.nlmsg_len > size - offset) break;
    if (IsChange(header.nlmsg_type)) return true;
    offset += NLMSG_ALIGN(static_cast<std::size_t>(header.nlmsg_len));
    if (offset > size) break;
  }
  return false;
}

}  // namespace

NetlinkNotices::NetlinkNotices() {
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) return;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    close(fd);
    return;
  }
  fd_ = fd;
}

NetlinkNotices::~NetlinkNotices() {
  if (fd_ >= 0) close(fd_);
}

bool NetlinkNotices::Drain() {
  if (fd_ < 0) return false;
  bool changed = false;
  alignas(nlmsghdr) char buffer[16384];
  for (;;) {
    sockaddr_nl from{};
    iovec part{buffer, sizeof buffer};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    const ssize_t got = recvmsg(fd_, &message, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Notices were dropped: something changed that we did not see.
      if (errno == ENOBUFS) {
        changed = true;
        continue;
      }
      return changed;  // EAGAIN: nothing more waits
    }
    // Only the kernel speaks for the interfaces.
    if (from.nl_pid != 0) continue;
    if (message.msg_flags & MSG_TRUNC) {
      changed = true;
      continue;
    }
    if (TellsOfChange(buffer, static_cast<std::size_t>(got))) changed = true;
  }
}

}  // namespace tessary
