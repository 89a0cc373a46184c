#pragma once
#include <vector>

#include "Services.h"

namespace tessary {

// The machine's IPv4 interface entries as the kernel lists them (getifaddrs).
//
// Address and netmask are taken as reported. The broadcast address is the
// one the kernel holds for the address, 0.0.0.0 where it holds none: glibc
// puts the address itself in that field when no broadcast is set, and on a
// point-to-point link the field is the peer, so both read as none. (A peer
// address given on a broadcast-capable link cannot be told from a broadcast
// address through getifaddrs and shows as the broadcast.)
class LinuxInterfaceSource final : public IInterfaceSource {
 public:
  std::vector<InterfaceEntry> ListIPv4Entries() override;
};

}  // namespace tessary
