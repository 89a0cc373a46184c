// The check timer's rules over its platform backend.

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "Fakes.h"
#include "Timer.h"

namespace tessary {
namespace {

TEST(Timer, IntervalIsSecondsTimesThousandModulo2To32) {
  struct Case {
    std::int32_t seconds;
    std::uint32_t ms;
  };
  for (const Case c : {Case{0, 0}, Case{60, 60000}, Case{4294967, 4294967000u},
                       Case{4294968, 704}, Case{-1, 4294966296u}, Case{-5, 4294962296u},
                       Case{INT_MAX, 4294966296u}, Case{INT_MIN, 0}}) {
    EXPECT_EQ(IntervalMs(c.seconds), c.ms) << c.seconds;
  }
}

TEST(Timer, ABackendThatOutlivesTheTimerNoLongerCallsIt) {
  fake::TimerBackend backend;
  int ticks = 0;
  {
    TTimer timer(backend);
    timer.OnTimer = [&] { ++ticks; };
    timer.SetEnabled(true);
    backend.Fire();
  }
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(backend.running);
  EXPECT_FALSE(backend.onTick);
}

TEST(Timer, EnableDisableAndRestartRules) {
  fake::TimerBackend backend;
  TTimer timer(backend);
  int ticks = 0;
  timer.OnTimer = [&] { ++ticks; };

  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 60000u);
  timer.SetInterval(5000);  // disabled: no count
  EXPECT_FALSE(backend.running);
  EXPECT_EQ(backend.starts, 0);

  timer.SetEnabled(true);  // enabling starts a count of one interval
  EXPECT_TRUE(backend.running);
  EXPECT_EQ(backend.interval, 5000u);
  EXPECT_EQ(backend.starts, 1);
  timer.SetEnabled(true);  // same state: nothing
  timer.SetInterval(5000);  // same interval: nothing
  EXPECT_EQ(backend.starts, 1);

  backend.Fire();
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(backend.running);  // it keeps counting

  timer.SetInterval(7000);  // a new interval restarts the count
  EXPECT_EQ(backend.starts, 2);
  EXPECT_EQ(backend.interval, 7000u);

  timer.SetInterval(0);  // no ticks, still enabled
  EXPECT_TRUE(timer.Enabled());
  EXPECT_FALSE(backend.running);
  backend.Fire();
  EXPECT_EQ(ticks, 1);
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  EXPECT_FALSE(backend.running);
  timer.SetInterval(3000);
  EXPECT_TRUE(backend.running);
  EXPECT_EQ(backend.starts, 3);

  timer.SetEnabled(false);  // disabling stops the count
  EXPECT_FALSE(backend.running);
  backend.Fire();
  EXPECT_EQ(ticks, 1);
}

// A tick the backend delivers after the count stopped runs no handler: the
// timer was disabled, or its interval set to 0, since it was queued.
TEST(Timer, QueuedTickAfterAStopIsDropped) {
  struct Case {
    const char* what;
    std::function<void(TTimer&)> stop;
  };
  const Case cases[] = {
      {"disabled", [](TTimer& t) { t.SetEnabled(false); }},
      {"interval 0", [](TTimer& t) { t.SetInterval(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::TimerBackend backend;
    TTimer timer(backend);
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetEnabled(true);
    c.stop(timer);
    backend.DeliverQueuedTick();
    EXPECT_EQ(ticks, 0);
    timer.SetEnabled(true);
    timer.SetInterval(5000);
    backend.DeliverQueuedTick();  // running again: it counts
    EXPECT_EQ(ticks, 1);
  }
}

TEST(Timer, NoTimerAvailableFails) {
  fake::TimerBackend backend;
  backend.failStart = true;
  TTimer timer(backend);
  try {
    timer.SetEnabled(true);
    FAIL() << "expected an error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Not enough timers available");
  }
  EXPECT_FALSE(backend.running);
}

}  // namespace
}  // namespace tessary
