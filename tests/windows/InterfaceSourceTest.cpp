// The interface list through Winsock against what the system reports through
// the IP helper, and the retry when the list does not fit.

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "USock.h"
#include "WinsockInterfaceSource.h"

namespace tessary::win {
namespace {

struct AddressAndMask {
  IPv4Address address;
  IPv4Address netmask;
  bool operator<(const AddressAndMask& o) const {
    return address != o.address ? address < o.address : netmask < o.netmask;
  }
  bool operator==(const AddressAndMask&) const = default;
};

IPv4Address Bytes(DWORD networkOrder) {
  IPv4Address bytes{};
  std::memcpy(bytes.data(), &networkOrder, bytes.size());
  return bytes;
}

// The IPv4 addresses as the IP helper lists them.
std::vector<AddressAndMask> SystemAddresses() {
  ULONG size = 0;
  GetIpAddrTable(nullptr, &size, FALSE);
  std::vector<unsigned char> buffer(size);
  auto* table = reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data());
  std::vector<AddressAndMask> addresses;
  if (size == 0 || GetIpAddrTable(table, &size, FALSE) != NO_ERROR) return addresses;
  for (DWORD i = 0; i < table->dwNumEntries; ++i)
    addresses.push_back({Bytes(table->table[i].dwAddr), Bytes(table->table[i].dwMask)});
  std::sort(addresses.begin(), addresses.end());
  return addresses;
}

std::vector<AddressAndMask> AddressesOf(const std::vector<InterfaceEntry>& entries) {
  std::vector<AddressAndMask> addresses;
  for (const InterfaceEntry& e : entries) addresses.push_back({e.address, e.netmask});
  std::sort(addresses.begin(), addresses.end());
  return addresses;
}

TEST(WinsockInterfaceSource, ListsEveryAddressTheSystemReports) {
  const std::vector<AddressAndMask> expected = SystemAddresses();
  ASSERT_FALSE(expected.empty()) << "the system reports no IPv4 address";
  TWinsockInterfaceSource source;
  const std::vector<InterfaceEntry> entries = source.ListIPv4Entries();
  EXPECT_EQ(AddressesOf(entries), expected);

  const auto loopback = std::find_if(entries.begin(), entries.end(), [](const InterfaceEntry& e) {
    return e.address == IPv4Address{127, 0, 0, 1};
  });
  ASSERT_NE(loopback, entries.end());
  EXPECT_EQ(loopback->flags & (kIfUp | kIfLoopback), kIfUp | kIfLoopback);
}

TEST(WinsockInterfaceSource, ReportWritesAddressesAsInetNtoaDoes) {
  TWinsockInterfaceSource source;
  const std::vector<InterfaceEntry> entries = source.ListIPv4Entries();
  ASSERT_FALSE(entries.empty());
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  for (const InterfaceEntry& e : entries) {
    in_addr address, netmask, broadcast;
    std::memcpy(&address, e.address.data(), 4);
    std::memcpy(&netmask, e.netmask.data(), 4);
    std::memcpy(&broadcast, e.broadcast.data(), 4);
    std::string expected = " IP=" + std::string(inet_ntoa(address));
    expected += ", Mask=" + std::string(inet_ntoa(netmask));
    expected += ", Broadcast=" + std::string(inet_ntoa(broadcast)) + ",";
    EXPECT_EQ(FormatInterfaceLine(e).rfind(expected, 0), 0u) << FormatInterfaceLine(e);
  }
  WSACleanup();
}

TEST(WinsockInterfaceSource, AsksAgainWithALargerAreaUntilTheListFits) {
  TWinsockInterfaceSource whole;
  const std::vector<InterfaceEntry> expected = whole.ListIPv4Entries();
  ASSERT_FALSE(expected.empty());
  // Room for a single entry at first: every larger list needs the retry.
  TWinsockInterfaceSource growing(sizeof(INTERFACE_INFO));
  const std::vector<InterfaceEntry> entries = growing.ListIPv4Entries();
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].address, expected[i].address);
    EXPECT_EQ(entries[i].flags, expected[i].flags);
  }
}

TEST(WinsockInterfaceSource, AListThatCannotBeHadWholeGivesNone) {
  const std::size_t count = TWinsockInterfaceSource().ListIPv4Entries().size();
  ASSERT_GT(count, 0u);
  TWinsockInterfaceSource capped(sizeof(INTERFACE_INFO), (count - 1) * sizeof(INTERFACE_INFO));
  EXPECT_TRUE(capped.ListIPv4Entries().empty());
}

TEST(WinsockInterfaceSource, LeavesWinsockAsItFoundIt) {
  TWinsockInterfaceSource source;
  (void)source.ListIPv4Entries();
  // With every start matched by a cleanup, Winsock is not started here.
  const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(s, INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  if (s != INVALID_SOCKET) closesocket(s);
}

}  // namespace
}  // namespace tessary::win
