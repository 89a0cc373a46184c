#pragma once
#include <cstddef>
#include <vector>

#include "Services.h"

namespace tessary::win {

// The machine's IPv4 interface list through Winsock's SIO_GET_INTERFACE_LIST.
// A list that does not fit the result area is asked for again with a larger
// one, so many adapters (virtual switches, VPNs, containers) still give the
// whole list; a list that cannot be had whole gives none.
class TWinsockInterfaceSource : public IInterfaceSource {
 public:
  static constexpr std::size_t kInitialBytes = 64 * 76;
  static constexpr std::size_t kMaximumBytes = 1024 * 1024;

  explicit TWinsockInterfaceSource(std::size_t initialBytes = kInitialBytes,
                                   std::size_t maximumBytes = kMaximumBytes)
      : initialBytes_(initialBytes), maximumBytes_(maximumBytes) {}

  std::vector<InterfaceEntry> ListIPv4Entries() override;

 private:
  std::size_t initialBytes_;
  std::size_t maximumBytes_;
};

}  // namespace tessary::win
