// The check after a network change: notices, the settling time, and what
// runs when.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <optional>

#include "CoreHarness.h"
#include "SettledCheck.h"

namespace tessary::test {
namespace {

const InterfaceEntry kOther = Net(203, 0, 113, 5);
const InterfaceEntry kWork = Net(192, 0, 2, 10);
const InterfaceEntry kHome = Net(198, 51, 100, 7);

// A form on the fakes with the watch in place before start-up runs: "Work"
// 192.0.2. -> Lab, "Home" 198.51.100. -> Home Laser, Office the default, an
// interval of 60 s and one interface that matches neither.
struct Rig {
  explicit Rig(const char* settings = "CheckInterval=60\r\n") {
    h.interfaces.entries = {kOther};
    h.WriteIni(std::string("[Work]\r\nIPMask=192.0.2.\r\nPrinterName=Lab\r\n"
                           "[Home]\r\nIPMask=198.51.100.\r\nPrinterName=Home Laser\r\n"
                           "[Settings]\r\nBalloonNotify=0\r\n") +
               settings);
    h.form = std::make_unique<TMainForm>(TMainForm::Services{
        h.interfaces, h.printers, h.tray, h.notice, h.timer, h.app, {}});
    settled.emplace(*h.form, h.interfaces, watch, settle);
    h.User([this] { h.form->FormCreate(); });
  }
  TMainForm& Form() { return *h.form; }
  // Completed checks since start-up: each enables the timer again, which
  // starts a new count of the interval.
  [[nodiscard]] int Checks() const { return h.timer.starts - 1; }
  void Join(const InterfaceEntry& e) { h.interfaces.entries.push_back(e); }
  void Leave(const InterfaceEntry& e) {
    std::erase_if(h.interfaces.entries, [&](const InterfaceEntry& x) { return x.address == e.address; });
  }

  Harness h;
  fake::NetworkWatch watch;
  fake::TimerBackend settle;
  std::optional<TSettledCheck> settled;
};

enum class Step { Notice, Settle, Tick, JoinWork, LeaveWork, JoinHome, Interval0, Disable };

TEST(SettledCheck, EventSequences) {
  using enum Step;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> switches;
    int checks;
    int settleStarts;
    bool settling;  // a settling time still counts at the end
  };
  const Case cases[] = {
      {"a new address: one check after the settling time", {JoinWork, Notice, Settle}, {"Lab"}, 1, 1,
       false},
      {"nothing before the settling time ends", {JoinWork, Notice}, {}, 0, 1, true},
      {"a burst restarts the settling time and checks once",
       {JoinWork, Notice, Notice, Notice, Settle, Settle}, {"Lab"}, 1, 3, false},
      {"a notice that changes nothing the report shows", {Notice, Settle}, {}, 0, 1, false},
      {"gone again within the settling time", {JoinWork, Notice, LeaveWork, Notice, Settle}, {}, 0, 2,
       false},
      {"a tick within the settling time took the change already", {JoinWork, Notice, Tick, Settle},
       {"Lab"}, 1, 1, false},
      {"to work and home again",
       {JoinWork, Notice, Settle, LeaveWork, Notice, JoinHome, Notice, Settle}, {"Lab", "Home Laser"},
       2, 3, false},
      {"interval 0: automatic checks are off", {Interval0, JoinWork, Notice, Settle}, {}, 0, 0, false},
      {"timer disabled (after a failed check)", {Disable, JoinWork, Notice, Settle}, {}, 0, 0, false},
      {"interval set to 0 within the settling time", {JoinWork, Notice, Interval0, Settle}, {}, 0, 1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    for (const Step step : c.steps) {
      switch (step) {
        case Notice: r.watch.Notify(); break;
        case Settle: r.settle.Fire(); break;
        case Tick: r.h.timer.Fire(); break;
        case JoinWork: r.Join(kWork); break;
        case LeaveWork: r.Leave(kWork); break;
        case JoinHome: r.Join(kHome); break;
        case Interval0: r.Form().TimerEdit.SetValue(0); break;
        case Disable: r.Form().Timer.SetEnabled(false); break;
      }
    }
    EXPECT_TRUE(r.h.app.errors.empty());
    EXPECT_EQ(r.h.printers.setCalls, c.switches);
    EXPECT_EQ(r.Checks(), c.checks);
    EXPECT_EQ(r.settle.starts, c.settleStarts);
    EXPECT_EQ(r.settle.running, c.settling);
    if (c.settleStarts) {
      EXPECT_EQ(r.settle.interval, TSettledCheck::kSettleMs);
    }
  }
}

// Start-up lets waiting events run; a notice then starts nothing, and the
// address list start-up read is what the next notice is compared with.
TEST(SettledCheck, NothingDuringStartUp) {
  Harness h;
  h.interfaces.entries = {kWork};
  h.WriteIni("[Work]\r\nIPMask=192.0.2.\r\nPrinterName=Lab\r\n");
  fake::NetworkWatch watch;
  fake::TimerBackend settle;
  h.app.onProcessMessages = [&] {
    watch.Notify();
    settle.Fire();
  };
  h.form = std::make_unique<TMainForm>(TMainForm::Services{
      h.interfaces, h.printers, h.tray, h.notice, h.timer, h.app, {}});
  {
    TSettledCheck settled(*h.form, h.interfaces, watch, settle);
    h.User([&] { h.form->FormCreate(); });
    h.app.onProcessMessages = nullptr;
    EXPECT_FALSE(settle.running);
    EXPECT_EQ(settle.starts, 0);

    watch.Notify();  // the report is the one start-up read
    settle.Fire();
    EXPECT_TRUE(h.printers.setCalls.empty());
    EXPECT_EQ(h.timer.starts, 1);
    watch.Notify();
  }
  // Gone with its owner: no handler is left behind, no count runs on.
  EXPECT_FALSE(watch.onChange);
  EXPECT_FALSE(settle.onTick);
  EXPECT_FALSE(settle.running);
}

// A notice while a check runs (its switch lets events run) is kept: the
// running check is not disturbed, and the settled check follows it when the
// report then differs from the one that check used. This holds for a check
// started by hand while the timer was off after a failure, too.
TEST(SettledCheck, ANoticeDuringACheckIsLookedAtAfterIt) {
  for (const bool disabledBefore : {false, true}) {
    SCOPED_TRACE(disabledBefore ? "timer disabled before" : "timer enabled before");
    Rig r;
    if (disabledBefore) r.Form().Timer.SetEnabled(false);
    r.Join(kWork);
    int nested = 0;
    r.h.app.onProcessMessages = [&] {
      ++nested;
      r.Leave(kWork);
      r.Join(kHome);
      r.watch.Notify();
      r.settle.Fire();  // the settling time ends while the check still runs
    };
    r.h.ForcedCheck();
    r.h.app.onProcessMessages = nullptr;
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(r.h.printers.setCalls, std::vector<std::string>{"Lab"});
    EXPECT_TRUE(r.Form().Timer.Enabled());
    ASSERT_TRUE(r.settle.running);

    r.settle.Fire();
    EXPECT_EQ(r.h.printers.setCalls, (std::vector<std::string>{"Lab", "Home Laser"}));
    EXPECT_FALSE(r.settle.running);
    EXPECT_TRUE(r.h.app.errors.empty());
  }
}

// The settled check is an automatic check: its failure shows once, the same
// failure again shows nothing, and monitoring goes on.
TEST(SettledCheck, FailsAsATickDoes) {
  Rig r;
  r.h.printers.failSetWith = "The print server is not running";
  r.Join(kWork);
  r.watch.Notify();
  r.settle.Fire();
  ASSERT_EQ(r.h.app.errors.size(), 1u);
  EXPECT_EQ(r.h.app.errors[0].text, "The print server is not running.");
  EXPECT_TRUE(r.Form().Timer.Enabled());

  // Another address on the same network: checked again, failing the same way.
  r.Leave(kWork);
  r.Join(Net(192, 0, 2, 11));
  r.watch.Notify();
  r.settle.Fire();
  EXPECT_EQ(r.h.app.errors.size(), 1u);

  r.h.printers.failSetWith.reset();
  r.Join(Net(192, 0, 2, 12));
  r.watch.Notify();
  r.settle.Fire();
  EXPECT_EQ(r.h.printers.setCalls, (std::vector<std::string>{"Lab", "Lab", "Lab"}));
  EXPECT_EQ(r.h.printers.defaultPrinter, "Lab");
  EXPECT_EQ(r.h.app.errors.size(), 1u);
}

}  // namespace
}  // namespace tessary::test
