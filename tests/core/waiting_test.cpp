// What may run while a printer call waits on a slow server: the front-end
// handles events meanwhile, so the core's handlers re-enter in the middle of
// start-up, a check or the settings window's reading of the list. The fake
// service plays those events inside the call.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CoreHarness.h"
#include "SettledCheck.h"

namespace tessary::test {
namespace {

using Call = fake::PrinterService::Call;

const char* const kIni =
    "[Work]\r\nIPMask=192.0.2.\r\nPrinterName=Lab\r\n"
    "[Home]\r\nIPMask=198.51.100.\r\nPrinterName=Home Laser\r\n"
    "[Settings]\r\nExitOnSwitch=0\r\nBalloonNotify=0\r\nCheckInterval=60\r\n";

const char* Name(Call call) {
  switch (call) {
    case Call::List: return "list";
    case Call::Default: return "default";
    case Call::Set: return "set";
  }
  return "?";
}

// Started with "Work" matching and Office the default: a check switches to
// Lab, asking for the default, the list and the switch in turn.
struct Rig {
  Rig() {
    h.WriteIni(kIni);
    h.interfaces.entries = {Net(192, 0, 2, 10)};
    h.Start();
    h.form->Printer.ResetPrinterIndex();
    before = h.IniBytes();
  }
  TMainForm& Form() { return *h.form; }
  // Plays `events` inside the first call of kind `call`.
  void During(Call call, std::function<void()> events) {
    h.printers.whileWaiting = [this, call, events = std::move(events), done = false](Call c) mutable {
      if (c != call || done) return;
      done = true;
      events();
    };
  }

  Harness h;
  std::string before;
};

// A check that waits on each of its calls in turn: the user asks for checks,
// a queued tick comes, the settings window is opened and edited, "exit after
// switch" is turned on. Checks are refused, the window shows without a second
// reading, the edits stay in memory, the notice and the busy cursor stay up
// around the switch's calls, and the exit comes once the check has returned.
TEST(Waiting, EventsDuringACheck) {
  for (const Call call : {Call::Default, Call::List, Call::Set}) {
    SCOPED_TRACE(Name(call));
    Rig r;
    TMainForm& f = r.Form();
    bool ran = false;
    r.During(call, [&] {
      ran = true;
      EXPECT_FALSE(f.Timer.Enabled());
      EXPECT_TRUE(f.Busy());
      const bool switching = call != Call::Default;
      EXPECT_EQ(r.h.notice.visible, switching);
      EXPECT_EQ(r.h.app.cursor, switching ? std::vector<bool>{true} : std::vector<bool>{});
      const int lists = r.h.printers.listCalls;
      r.h.interfaces.entries = {Net(198, 51, 100, 7)};
      r.h.ForcedCheck();
      r.h.User([&] { f.IPListDblClick(); });
      r.h.timer.DeliverQueuedTick();
      r.h.User([&] { f.Settings1Click(); });
      EXPECT_EQ(r.h.app.showMainWindow, 1);
      EXPECT_EQ(r.h.printers.listCalls, lists);
      f.PrinterList.SetItemIndex(1);
      r.h.User([&] { f.PrinterListClick(); });
      r.h.User([&] { f.IPEdit.SetText("203.0.113."); });
      r.h.User([&] { f.ExitCheckBox.SetChecked(true); });
      EXPECT_EQ(r.h.app.terminates, 0);
    });
    r.h.timer.Fire();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(r.h.app.errors.empty());
    EXPECT_EQ(r.h.printers.maxDepth, 1) << "printer calls nested";
    EXPECT_EQ(r.h.printers.setCalls, std::vector<std::string>{"Lab"});
    EXPECT_EQ(f.PrinterLabel.Caption(), "Lab");
    EXPECT_EQ(f.IPList.Items().size(), 1u);
    EXPECT_NE(f.IPList.Items()[0].find("192.0.2.10"), std::string::npos)
        << "a nested check read the addresses again";
    EXPECT_EQ(r.h.app.terminates, 1);
    EXPECT_FALSE(r.h.notice.visible);
    EXPECT_EQ(r.h.app.cursor, (std::vector<bool>{true, false}));
    EXPECT_TRUE(f.Timer.Enabled());
    EXPECT_FALSE(f.Busy());
    EXPECT_EQ(r.h.IniBytes(), r.before);
    EXPECT_EQ(f.Profiles[0].PrinterName, "Home Laser");
    EXPECT_EQ(f.Profiles[0].IPMask, "203.0.113.");
  }
}

// Start-up waits on the list and the default before the settings are read:
// a check asked for then is refused (it would need the list, and would turn
// monitoring on before the settings are loaded); the settings window shows
// at once. Start-up then goes on as usual.
TEST(Waiting, EventsDuringStartUp) {
  for (const Call call : {Call::List, Call::Default}) {
    SCOPED_TRACE(Name(call));
    Harness h;
    h.WriteIni(kIni);
    h.interfaces.entries = {Net(192, 0, 2, 10)};
    bool ran = false;
    h.printers.whileWaiting = [&](Call c) {
      if (c != call || ran) return;
      ran = true;
      EXPECT_TRUE(h.form->Busy());
      h.ForcedCheck();
      h.User([&] { h.form->Settings1Click(); });
      h.timer.DeliverQueuedTick();
    };
    TMainForm& f = h.Start();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(h.app.errors.empty());
    EXPECT_EQ(h.printers.maxDepth, 1);
    EXPECT_TRUE(h.printers.setCalls.empty());
    EXPECT_EQ(h.app.showMainWindow, 1);
    EXPECT_EQ(h.timer.starts, 1);  // no check enabled the timer before start-up did
    EXPECT_TRUE(f.Timer.Enabled());
    EXPECT_FALSE(f.Busy());
    EXPECT_EQ(f.PrinterLabel.Caption(), "Office");
    EXPECT_EQ(f.IPEdit.Text(), "192.0.2.");
  }
}

// While the settings window's reading of the list waits, the window is up;
// checks are refused and opening it again reads nothing more. A settling
// time that ends meanwhile waits for the reading, and its check follows.
TEST(Waiting, EventsWhileTheSettingsWindowReadsTheList) {
  Rig r;
  TMainForm& f = r.Form();
  fake::NetworkWatch watch;
  fake::TimerBackend settle;
  TSettledCheck settled(f, r.h.interfaces, watch, settle);
  const int lists = r.h.printers.listCalls;
  r.During(Call::List, [&] {
    EXPECT_EQ(r.h.app.showMainWindow, 1);
    r.h.ForcedCheck();
    r.h.timer.Fire();
    r.h.User([&] { f.Settings1Click(); });
    r.h.interfaces.entries.push_back(Net(198, 51, 100, 7));
    watch.Notify();
    settle.Fire();
  });
  r.h.User([&] { f.Settings1Click(); });
  EXPECT_EQ(r.h.app.showMainWindow, 2);
  EXPECT_EQ(r.h.printers.listCalls, lists + 1);
  EXPECT_EQ(r.h.printers.maxDepth, 1);
  EXPECT_TRUE(r.h.printers.setCalls.empty());
  ASSERT_TRUE(settle.running);
  settle.Fire();
  EXPECT_EQ(r.h.printers.setCalls, std::vector<std::string>{"Lab"});
  EXPECT_TRUE(r.h.app.errors.empty());
}

// "Exit" while a call waits: the front-end abandons the call. The handler
// stops where it waited, no message shows, nothing more is asked of the
// printer service and nothing is written; the notice and the cursor are put
// back.
TEST(Waiting, ExitWhileACallWaits) {
  enum class Where { StartUp, Check, Settings };
  struct Case {
    const char* what;
    Where where;
    Call call;
  };
  const Case cases[] = {
      {"start-up's list", Where::StartUp, Call::List},
      {"start-up's default", Where::StartUp, Call::Default},
      {"a tick's default", Where::Check, Call::Default},
      {"a tick's list", Where::Check, Call::List},
      {"a tick's switch", Where::Check, Call::Set},
      {"the settings window's list", Where::Settings, Call::List},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.WriteIni(kIni);
    h.interfaces.entries = {Net(192, 0, 2, 10)};
    int calls = 0;
    int callsAtExit = -1;
    const auto exitThere = [&](Call call) {
      ++calls;
      if (call != c.call || callsAtExit >= 0) return;
      callsAtExit = calls;
      h.User([&] { h.form->Exit1Click(); });
      throw CallAbandoned{};
    };
    if (c.where == Where::StartUp) h.printers.whileWaiting = exitThere;
    TMainForm& f = h.Start();
    const std::string afterStart = h.IniBytes();
    if (c.where != Where::StartUp) {
      f.Printer.ResetPrinterIndex();
      h.printers.whileWaiting = exitThere;
      if (c.where == Where::Check)
        h.timer.Fire();
      else
        h.User([&] { f.Settings1Click(); });
    }
    EXPECT_EQ(h.app.closeMainWindow, 1);
    EXPECT_EQ(calls, callsAtExit) << "asked the printer service after the exit";
    EXPECT_TRUE(h.app.errors.empty());
    EXPECT_TRUE(h.printers.setCalls.empty());
    EXPECT_FALSE(h.notice.visible);
    EXPECT_EQ(h.app.cursor.size() % 2, 0u);
    EXPECT_FALSE(f.Busy());
    if (c.where == Where::StartUp) {
      EXPECT_EQ(h.IniBytes(), kIni);  // start-up's rewrite did not come
      EXPECT_FALSE(f.Timer.Enabled());
      EXPECT_EQ(f.IPEdit.Text(), "");
    } else {
      EXPECT_EQ(h.IniBytes(), afterStart);
    }
  }
}

}  // namespace
}  // namespace tessary::test
