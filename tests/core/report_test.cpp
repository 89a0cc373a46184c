// The interface address report, its split into lines, and the error display text.

#include <gtest/gtest.h>

#include "CoreHarness.h"
#include "USock.h"

namespace tessary::test {
namespace {

TEST(Report, WorkedExample) {
  // Flags 0x13 set the UP bit 0x1 and the broadcast bit 0x2; the loopback bit 0x4 is clear, so it
  // reads as a network interface, and 0x10 adds no word.
  const InterfaceEntry e = Entry({192, 168, 1, 20}, {255, 255, 255, 0}, {192, 168, 1, 255}, 0x13);
  EXPECT_EQ(FormatInterfaceLine(e),
            " IP=192.168.1.20, Mask=255.255.255.0, Broadcast=192.168.1.255, Interface UP,"
            " Broadcasts supported, Network interface\r\n");
}

TEST(Report, FlagWordsAndAddresses) {
  struct Case {
    std::uint32_t flags;
    const char* tail;
  };
  const Case cases[] = {
      {0x0, " Interface DOWN, Broadcasts NOT supported, Network interface\r\n"},
      {0x1, " Interface UP, Broadcasts NOT supported, Network interface\r\n"},
      {0x2, " Interface DOWN, Broadcasts supported, Network interface\r\n"},
      {0x4, " Interface DOWN, Broadcasts NOT supported, Loopback interface\r\n"},
      {0x5, " Interface UP, Broadcasts NOT supported, Loopback interface\r\n"},
      {0x7, " Interface UP, Broadcasts supported, Loopback interface\r\n"},
      {0xFFFFFFF8u, " Interface DOWN, Broadcasts NOT supported, Network interface\r\n"},
      {0xFFFFFFFFu, " Interface UP, Broadcasts supported, Loopback interface\r\n"},
      {0x10 | 0x8 | 0x2, " Interface DOWN, Broadcasts supported, Network interface\r\n"},
  };
  for (const Case& c : cases) {
    const InterfaceEntry e = Entry({0, 0, 0, 0}, {255, 255, 255, 255}, {10, 0, 0, 9}, c.flags);
    EXPECT_EQ(FormatInterfaceLine(e),
              std::string(" IP=0.0.0.0, Mask=255.255.255.255, Broadcast=10.0.0.9,") + c.tail)
        << std::hex << c.flags;
  }
}

TEST(Report, OneLinePerEntryInOrderAndFreshEachCall) {
  fake::InterfaceSource source;
  // No entries give an empty report, not a lone line break.
  EXPECT_EQ(GetInterfaceReport(source), "");
  source.entries = {Net(192, 0, 2, 10), Entry({127, 0, 0, 1}, {255, 0, 0, 0}, {0, 0, 0, 0}, 0x5)};
  const std::string first = GetInterfaceReport(source);
  EXPECT_EQ(first,
            " IP=192.0.2.10, Mask=255.255.255.0, Broadcast=192.0.2.255, Interface UP,"
            " Broadcasts supported, Network interface\r\n"
            " IP=127.0.0.1, Mask=255.0.0.0, Broadcast=0.0.0.0, Interface UP,"
            " Broadcasts NOT supported, Loopback interface\r\n");
  // A second call builds the same text again rather than appending to the first.
  EXPECT_EQ(GetInterfaceReport(source), first);
}

TEST(Report, SplitReportLines) {
  struct Case {
    std::string report;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a\r\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},  // a partial last line still counts
      {"\r\n", {""}},
  };
  // Lines split on CR LF; a trailing line without one is kept, and a lone CR LF gives one empty
  // line.
  for (const Case& c : cases) EXPECT_EQ(SplitReportLines(c.report), c.lines) << c.report;
}

// The address list follows the report at start-up and at every check; an
// empty report empties it.
TEST(Report, AddressListFollowsTheReport) {
  Harness h;
  h.interfaces.entries = {Net(192, 0, 2, 10), Net(198, 51, 100, 7)};
  TMainForm& f = h.Start();
  EXPECT_EQ(f.IPList.Items(), SplitReportLines(GetInterfaceReport(h.interfaces)));
  h.interfaces.entries.clear();
  // A check that finds no interfaces empties the list and leaves the timer running.
  h.ForcedCheck();
  EXPECT_EQ(f.IPList.Count(), 0);
  EXPECT_TRUE(f.Timer.Enabled());
}

TEST(ErrorDisplay, FullStopWhenTheLastCharacterSortsAfterIt) {
  struct Case {
    std::string message, shown;
  };
  const Case cases[] = {
      {"", ""},
      {"There is no default printer currently selected",
       "There is no default printer currently selected."},
      {"Done.", "Done."},
      {"Unknown!!", "Unknown!!"},
      {"(-1)", "(-1)"},
      {"a-", "a-"},
      {"a/", "a/."},
      {"a0", "a0."},
      {"caf\xC3\xA9", "caf\xC3\xA9."},
  };
  // A full stop is added only when the last byte sorts after '.', so '!', ')', '-' and '.' get
  // none, while '/', '0' and the last UTF-8 byte of "café" do; an empty message stays empty.
  for (const Case& c : cases) EXPECT_EQ(ErrorDisplayText(c.message), c.shown) << c.message;
}

}  // namespace
}  // namespace tessary::test
