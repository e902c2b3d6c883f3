// The tick count on a monotonic clock: zero until it starts, counting from
// its start, and waits aimed at a tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "backends/desktop/TickClock.h"
#include "core/scene/Scene.h"

namespace newyear {
namespace {

// At 2^31 ticks the signed reading turns negative, and at 2^32 it is back at 0. The cases below
// sit on and beside these two counts.
constexpr std::int64_t kTwo31 = std::int64_t{1} << 31;
constexpr std::int64_t kTwo32 = std::int64_t{1} << 32;

TEST(TickClock, CountsFromItsStart) {
  const std::int64_t start = 7'000'000'123'456;  // an arbitrary monotonic time
  TickClock clock;
  EXPECT_FALSE(clock.Started());
  // Five seconds would be 91 ticks on a running clock, so the 0 shows that the count depends on
  // Start and not on the time passed in.
  EXPECT_EQ(clock.Count(start + 5'000'000'000), 0) << "0 before the clock starts";
  clock.Start(start);
  EXPECT_TRUE(clock.Started());
  struct Case {
    std::int64_t after;
    std::int32_t count;
  };
  const Case cases[] = {{0, 0},
                        {TickStart(1) - 1, 0},
                        {TickStart(1), 1},
                        {TickStart(299), 299},
                        {TickStart(300) - 1, 299},
                        {TickStart(kTwo31), std::numeric_limits<std::int32_t>::min()}};
  for (const Case& c : cases) EXPECT_EQ(clock.Count(start + c.after), c.count) << c.after << " ns after the start";
  // A reading taken before the start is held at 0 and does not become negative.
  EXPECT_EQ(clock.Count(start - 1), 0) << "a time before the start";
}

// WhenCountReaches receives a 32-bit reading and the present time, and must work out which 64-bit
// tick is meant. At the signed wrap the wanted reading is the smallest int32 and the current one
// the largest, so a plain comparison would take the next tick for a past one and not wait.
TEST(TickClock, WaitsEndAtTheRequestedTick) {
  const std::int64_t start = 123'456'789;
  TickClock clock;
  clock.Start(start);
  struct Case {
    const char* name;
    std::int64_t nowTick;  // the tick the clock is in
    std::int64_t nsIntoTick;
    std::int64_t wanted;       // the tick asked for, as a 64-bit count
    std::int64_t reachedTick;  // the tick at whose start the wait ends, -1: at once
  };
  // clang-format off
  const Case cases[] = {
      {"next tick from its start", 0, 0, 1, 1},
      {"next tick from late in a tick", 41, 54'000'000, 42, 42},
      {"three ticks ahead", 10, 1'000, 13, 13},
      {"the tick already current", 10, 5, 10, -1},
      {"a tick already past", 10, 5, 8, -1},
      {"the next tick across the signed wrap", kTwo31 - 1, 17, kTwo31, kTwo31},
      {"the next tick across the unsigned wrap", kTwo32 - 1, 17, kTwo32, kTwo32},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::int64_t now = start + TickStart(c.nowTick) + c.nsIntoTick;
    // Guards the table itself: nsIntoTick has to be shorter than a tick, about 54.9 million ns, or
    // the case would start in a later tick than it names.
    ASSERT_EQ(TicksIn(now - start), c.nowTick) << c.name;
    const std::int64_t until = clock.WhenCountReaches(TickReading(c.wanted), now);
    if (c.reachedTick < 0) {
      // A tick that is current or past gives back the present time, so a caller that sleeps until
      // the result does not wait.
      EXPECT_EQ(until, now) << c.name;
    } else {
      EXPECT_EQ(until, start + TickStart(c.reachedTick)) << c.name;
      // The two readings pin the result to the first nanosecond of the wanted tick: the count is
      // right at that time and one lower just before it.
      EXPECT_EQ(clock.Count(until), TickReading(c.wanted)) << c.name;
      EXPECT_EQ(clock.Count(until - 1), TickReading(c.wanted - 1)) << c.name << ": not a nanosecond late";
    }
  }
  TickClock idle;
  EXPECT_EQ(idle.WhenCountReaches(5, 1000), 1000) << "a clock that has not started does not wait";
}

// Checks only that a sleep does not end early. No upper limit is set, because the system may wake
// a sleeping thread late and a busy machine would make such a check fail at random.
TEST(TickClock, SleepReachesItsDeadline) {
  const std::int64_t before = MonotonicNow();
  EXPECT_GT(before, 0);
  for (const std::int64_t ahead : {0LL, 1'000'000LL, 3'000'000LL}) {
    const std::int64_t deadline = MonotonicNow() + ahead;
    SleepUntil(deadline);
    EXPECT_GE(MonotonicNow(), deadline) << ahead << " ns ahead";
  }
  SleepUntil(before - 1'000'000);  // a deadline in the past returns
  EXPECT_GE(MonotonicNow(), before);
}

}  // namespace
}  // namespace newyear
