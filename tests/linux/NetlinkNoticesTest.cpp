// The kernel's change notices in a namespace of the test's own: what wakes
// the socket and what does not.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LinuxTestKit.h"
#include "NetlinkNotices.h"
#include "RealParts.h"

namespace tessary {
namespace {

using testkit::NetNamespace;

bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0;
}

class NetlinkNoticesTest : public testing::Test {
 protected:
  void SetUp() override {
    TESSARY_NEED_REAL_PARTS(testkit::NetnsUnavailableReason());
    ns_.emplace();
    a_ = ns_->LinkName('a');
    ns_->IpBatch({"link add " + a_ + " type veth peer name " + ns_->LinkName('b'),
                  "link set " + a_ + " up"});
    // The socket belongs to the namespace it is made in.
    ns_->RunInside([&] { notices_ = std::make_unique<NetlinkNotices>(); });
    ASSERT_GE(notices_->Fd(), 0);
  }

  // Whether the change woke the socket, and what draining it says.
  std::optional<bool> After(const std::vector<std::string>& change, int timeoutMs) {
    ns_->IpBatch(change);
    if (!Readable(notices_->Fd(), timeoutMs)) return std::nullopt;
    return notices_->Drain();
  }

  std::optional<NetNamespace> ns_;
  std::string a_;
  std::unique_ptr<NetlinkNotices> notices_;
};

TEST_F(NetlinkNoticesTest, AddressesAndLinksWakeItRoutesAndNeighboursDoNot) {
  EXPECT_FALSE(Readable(notices_->Fd(), 0));
  EXPECT_FALSE(notices_->Drain());  // nothing waits: returns at once

  struct Case {
    const char* what;
    std::vector<std::string> change;
    bool wakes;
  };
  const Case cases[] = {
      {"an IPv4 address comes", {"addr add 192.0.2.10/24 brd + dev " + a_}, true},
      {"a route", {"route add 203.0.113.0/24 dev " + a_}, false},
      {"a neighbour entry",
       {"neigh add 192.0.2.20 lladdr 02:00:00:00:00:01 dev " + a_ + " nud permanent"}, false},
      {"the link changes", {"link set " + a_ + " mtu 1400"}, true},
      {"the link goes down", {"link set " + a_ + " down"}, true},
      {"an IPv4 address goes", {"addr del 192.0.2.10/24 dev " + a_}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A notice comes in milliseconds; the wait for none stays short.
    const std::optional<bool> woke = After(c.change, c.wakes ? 5000 : 300);
    if (c.wakes) {
      ASSERT_TRUE(woke.has_value());
      EXPECT_TRUE(*woke);
    } else {
      EXPECT_FALSE(woke.has_value());
    }
    EXPECT_FALSE(Readable(notices_->Fd(), 0)) << "Drain left notices behind";
  }
}

// A burst larger than the socket's buffer loses notices: the socket then
// reports an error before the notices it kept, and draining still says so.
TEST_F(NetlinkNoticesTest, LostNoticesCountAsAChange) {
  const int small = 4096;
  ASSERT_EQ(setsockopt(notices_->Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  std::vector<std::string> burst;
  for (int i = 1; i <= 60; ++i)
    burst.push_back("addr add 198.51.100." + std::to_string(i) + "/32 dev " + a_);
  ns_->IpBatch(burst);
  ASSERT_TRUE(Readable(notices_->Fd(), 5000));
  EXPECT_TRUE(notices_->Drain());
  EXPECT_FALSE(Readable(notices_->Fd(), 0));
}

}  // namespace
}  // namespace tessary
