#include "SettledCheck.h"

#include "USock.h"
#include "main.h"

namespace tessary {

TSettledCheck::TSettledCheck(TMainForm& form, IInterfaceSource& interfaces, INetworkWatch& watch,
                             ITimerBackend& settle)
    : form_(form), interfaces_(interfaces), watch_(watch), settle_(settle) {
  settle_.SetTickHandler([this] { Settled(); });
  watch_.SetChangeHandler([this] { Changed(); });
}

TSettledCheck::~TSettledCheck() {
  watch_.SetChangeHandler({});
  settle_.Stop();
  settle_.SetTickHandler({});
}

bool TSettledCheck::AutomaticChecksOn() const {
  return form_.Timer.Enabled() && form_.Timer.Interval() != 0;
}

void TSettledCheck::Restart() {
  settle_.Stop();
  try {
    settle_.Start(kSettleMs);
  } catch (...) {
    // No timer to be had: the interval's check still comes.
  }
}

void TSettledCheck::Changed() {
  // A check disables the timer while it runs; what changes meanwhile is
  // looked at once it has ended.
  if (form_.Checking() || AutomaticChecksOn()) Restart();
}

void TSettledCheck::Settled() {
  if (form_.Busy()) {
    Restart();  // the running check or reading is not disturbed; look again after it
    return;
  }
  settle_.Stop();
  if (!AutomaticChecksOn()) return;
  // A route, a neighbour or an IPv6 address changes nothing the check reads.
  if (SplitReportLines(GetInterfaceReport(interfaces_)) == form_.IPList.Items()) return;
  form_.AutomaticCheck();
}

}  // namespace tessary
