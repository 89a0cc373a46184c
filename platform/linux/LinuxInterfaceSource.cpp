#include "LinuxInterfaceSource.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

namespace tessary {

namespace {

struct IfaddrsDeleter {
  void operator()(ifaddrs* list) const { freeifaddrs(list); }
};
using IfaddrsList = std::unique_ptr<ifaddrs, IfaddrsDeleter>;

bool IsIPv4(const sockaddr* sa) { return sa != nullptr && sa->sa_family == AF_INET; }

IPv4Address BytesOf(const sockaddr* sa) {
  IPv4Address bytes{};
  if (!IsIPv4(sa)) return bytes;
  sockaddr_in in{};
  std::memcpy(&in, sa, sizeof in);  // no aliasing or alignment assumptions
  std::memcpy(bytes.data(), &in.sin_addr.s_addr, bytes.size());
  return bytes;
}

std::uint32_t ReportFlags(unsigned int linuxFlags) {
  std::uint32_t flags = 0;
  if (linuxFlags & IFF_UP) flags |= kIfUp;
  if (linuxFlags & IFF_BROADCAST) flags |= kIfBroadcast;
  if (linuxFlags & IFF_LOOPBACK) flags |= kIfLoopback;
  return flags;
}

InterfaceEntry EntryOf(const ifaddrs& ifa) {
  InterfaceEntry entry;
  entry.address = BytesOf(ifa.ifa_addr);
  entry.netmask = BytesOf(ifa.ifa_netmask);
  if (!(ifa.ifa_flags & IFF_POINTOPOINT)) {
    const IPv4Address broadcast = BytesOf(ifa.ifa_broadaddr);
    if (broadcast != entry.address) entry.broadcast = broadcast;
  }
  entry.flags = ReportFlags(ifa.ifa_flags);
  return entry;
}

}  // namespace

std::vector<InterfaceEntry> LinuxInterfaceSource::ListIPv4Entries() {
  ifaddrs* raw = nullptr;
  if (getifaddrs(&raw) != 0) return {};
  const IfaddrsList list(raw);
  try {
    std::vector<InterfaceEntry> entries;
    for (const ifaddrs* ifa = list.get(); ifa != nullptr; ifa = ifa->ifa_next) {
      if (IsIPv4(ifa->ifa_addr)) entries.push_back(EntryOf(*ifa));
    }
    return entries;
  } catch (...) {
    return {};  // the list is delivered whole or not at all
  }
}

}  // namespace tessary
