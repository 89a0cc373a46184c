#include "WinsockInterfaceSource.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <algorithm>
#include <cstring>

namespace tessary::win {

namespace {
// One Winsock start (version 1.1), matched by exactly one cleanup.
class WinsockSession {
 public:
  WinsockSession() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(1, 1), &data) == 0;
  }
  ~WinsockSession() {
    if (started_) WSACleanup();
  }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;

 private:
  bool started_ = false;
};

class StreamSocket {
 public:
  StreamSocket() : socket_(socket(AF_INET, SOCK_STREAM, 0)) {}
  ~StreamSocket() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  StreamSocket(const StreamSocket&) = delete;
  StreamSocket& operator=(const StreamSocket&) = delete;
  [[nodiscard]] SOCKET Get() const { return socket_; }

 private:
  SOCKET socket_;
};

static_assert(sizeof(INTERFACE_INFO) == 76, "the entry layout Winsock delivers");

IPv4Address ToAddress(const sockaddr_gen& address) {
  IPv4Address bytes{};
  std::memcpy(bytes.data(), &address.AddressIn.sin_addr, bytes.size());
  return bytes;
}
}  // namespace

std::vector<InterfaceEntry> TWinsockInterfaceSource::ListIPv4Entries() {
  const WinsockSession session;
  const StreamSocket sock;
  if (sock.Get() == INVALID_SOCKET) return {};

  std::vector<INTERFACE_INFO> area;
  DWORD bytesReturned = 0;
  for (std::size_t bytes = std::max<std::size_t>(initialBytes_, sizeof(INTERFACE_INFO));;
       bytes *= 2) {
    if (bytes > maximumBytes_) return {};
    area.assign(bytes / sizeof(INTERFACE_INFO), INTERFACE_INFO{});
    const DWORD areaBytes = static_cast<DWORD>(area.size() * sizeof(INTERFACE_INFO));
    if (WSAIoctl(sock.Get(), SIO_GET_INTERFACE_LIST, nullptr, 0, area.data(), areaBytes,
                 &bytesReturned, nullptr, nullptr) == 0)
      break;
    if (WSAGetLastError() != WSAEFAULT) return {};
  }

  const std::size_t count = std::min<std::size_t>(bytesReturned / sizeof(INTERFACE_INFO), area.size());
  std::vector<InterfaceEntry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const INTERFACE_INFO& info = area[i];
    InterfaceEntry entry;
    entry.address = ToAddress(info.iiAddress);
    entry.netmask = ToAddress(info.iiNetmask);
    entry.broadcast = ToAddress(info.iiBroadcastAddress);
    entry.flags = static_cast<std::uint32_t>(info.iiFlags);
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace tessary::win
