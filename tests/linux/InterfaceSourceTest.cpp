// The interface report from the kernel's list, inside a namespace of the
// test's own, compared with what `ip` says about the same interfaces.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <optional>
#include <string>
#include <vector>

#include "LinuxInterfaceSource.h"
#include "LinuxTestKit.h"
#include "RealParts.h"
#include "USock.h"

namespace tessary {
namespace {

using testing::Contains;
using testkit::NetNamespace;
using testkit::ReportFromIp;

class InterfaceReportTest : public testing::Test {
 protected:
  void SetUp() override {
    TESSARY_NEED_REAL_PARTS(testkit::NetnsUnavailableReason());
    ns_.emplace();
  }

  std::string ReportInside() {
    std::string report;
    ns_->RunInside([&] {
      LinuxInterfaceSource source;
      report = GetInterfaceReport(source);
    });
    return report;
  }

  std::optional<NetNamespace> ns_;
};

TEST_F(InterfaceReportTest, MatchesIpLineForLine) {
  // A new namespace has no IPv4 address at all, not even on its loopback.
  EXPECT_EQ(ReportInside(), "");

  const std::string a = ns_->LinkName('a');
  const std::string b = ns_->LinkName('b');
  ns_->IpBatch({
      "link set lo up",
      "link add " + a + " type veth peer name " + b,
      "addr add 192.0.2.10/24 brd + dev " + a,
      "addr add 192.0.2.11/24 dev " + a,  // no broadcast address
      "addr add 203.0.113.5/32 dev " + a,
      "addr add 198.51.100.7/25 brd + dev " + b,
      "addr add 198.51.100.200/30 brd + dev " + b,
      "link set " + a + " up",  // b stays down
  });

  const std::string report = ReportInside();
  const std::vector<std::string> lines = SplitReportLines(report);
  EXPECT_EQ(lines, SplitReportLines(ReportFromIp(*ns_)));
  EXPECT_EQ(report, ReportFromIp(*ns_));  // CR LF after every line included
  EXPECT_EQ(lines.size(), 6u);
  // Spelled out too, so that a fault shared with the reading of `ip` shows.
  for (const char* expected : {
           " IP=127.0.0.1, Mask=255.0.0.0, Broadcast=0.0.0.0, Interface UP, "
           "Broadcasts NOT supported, Loopback interface",
           " IP=192.0.2.10, Mask=255.255.255.0, Broadcast=192.0.2.255, Interface UP, "
           "Broadcasts supported, Network interface",
           " IP=192.0.2.11, Mask=255.255.255.0, Broadcast=0.0.0.0, Interface UP, "
           "Broadcasts supported, Network interface",
           " IP=203.0.113.5, Mask=255.255.255.255, Broadcast=0.0.0.0, Interface UP, "
           "Broadcasts supported, Network interface",
           " IP=198.51.100.7, Mask=255.255.255.128, Broadcast=198.51.100.127, Interface DOWN, "
           "Broadcasts supported, Network interface",
       }) {
    EXPECT_THAT(lines, Contains(std::string(expected)));
  }
}

TEST_F(InterfaceReportTest, DeliversEveryEntryOfALongList) {
  const std::string a = ns_->LinkName('a');
  const std::string b = ns_->LinkName('b');
  std::vector<std::string> commands{"link add " + a + " type veth peer name " + b};
  for (int i = 1; i <= 254; ++i) commands.push_back("addr add 192.0.2." + std::to_string(i) + "/24 brd + dev " + a);
  for (int i = 1; i <= 100; ++i) commands.push_back("addr add 203.0.113." + std::to_string(i) + "/24 dev " + b);
  ns_->IpBatch(commands);

  const std::string report = ReportInside();
  EXPECT_EQ(SplitReportLines(report).size(), 354u);
  EXPECT_EQ(report, ReportFromIp(*ns_));
}

// A list that cannot be had gives an empty report: getifaddrs fails here for
// want of a file descriptor for its netlink socket.
TEST_F(InterfaceReportTest, FailedListGivesEmptyReport) {
  ns_->Ip({"link", "set", "lo", "up"});
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    const int nsFd = open(("/run/netns/" + ns_->Name()).c_str(), O_RDONLY);
    if (nsFd < 0 || setns(nsFd, CLONE_NEWNET) != 0) _exit(2);
    close(nsFd);
    LinuxInterfaceSource source;
    const std::size_t before = source.ListIPv4Entries().size();
    const rlimit none{0, 0};
    setrlimit(RLIMIT_NOFILE, &none);
    const std::size_t after = source.ListIPv4Entries().size();
    const char counts[2] = {static_cast<char>(before), static_cast<char>(after)};
    _exit(write(fds[1], counts, sizeof counts) == sizeof counts ? 0 : 3);
  }
  close(fds[1]);
  char counts[2] = {-1, -1};
  const ssize_t got = read(fds[0], counts, sizeof counts);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(got, 2) << "child status " << status;
  EXPECT_EQ(counts[0], 1) << "the loopback entry, before the limit";
  EXPECT_EQ(counts[1], 0);
}

}  // namespace
}  // namespace tessary
