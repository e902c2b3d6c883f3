// The tick count from a monotonic clock: 1193182/65536 ticks a second, zero at
// the start, a wrapping signed 32-bit reading, and waits aimed at a tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "backends/desktop/TickClock.h"
#include "core/scene/Scene.h"

namespace newyear {
namespace {

// 128-bit integers are a compiler extension, and __extension__ keeps pedantic builds from warning
// about them.
__extension__ using Wide = unsigned __int128;

// An independent reference: tick k begins at ceil(k * 65536 * 10^9 / 1193182) ns.
std::int64_t ReferenceTickStart(std::int64_t tick) {
  // The product outgrows a signed 64-bit integer above about 140,737 ticks, little more than two
  // hours, so it is formed in 128 bits.
  const Wide numerator = static_cast<Wide>(tick) * 65536U * 1000000000U;
  // Adding the divisor less one before dividing rounds up. For tick 1 the quotient is
  // 54,925,401.15, which gives 54,925,402 ns.
  return static_cast<std::int64_t>((numerator + 1193182U - 1U) / 1193182U);
}

// At 2^31 ticks the signed reading turns negative, and at 2^32 it is back at 0. The cases below
// sit on and beside these two counts.
constexpr std::int64_t kTwo31 = std::int64_t{1} << 31;
constexpr std::int64_t kTwo32 = std::int64_t{1} << 32;

// TickStart and TicksIn must agree to the nanosecond: at TickStart(k) the count is k, and one
// nanosecond earlier it is k - 1. Rounding a start down instead of up would break the first of
// these.
TEST(TickClock, TickBoundariesMatchTheTimerRate) {
  const std::int64_t ticks[] = {0, 1, 2, 17, 18, 19, 1000, 65543, 1573042, kTwo31 - 1, kTwo31, kTwo32, kTwo32 + 7,
                                std::int64_t{1} << 36};
  for (const std::int64_t k : ticks) {
    const std::int64_t start = TickStart(k);
    EXPECT_EQ(start, ReferenceTickStart(k)) << "tick " << k;
    EXPECT_EQ(TicksIn(start), k) << "tick " << k << " has begun at its start";
    if (k > 0) {
      EXPECT_EQ(TicksIn(start - 1), k - 1) << "tick " << k << " has not begun 1 ns earlier";
    }
  }
}

// Fixed numbers that do not depend on TickStart or the reference formula. Unfinished ticks are
// dropped: an hour is 3600 * 18.2065 = 65543.4 ticks and counts as 65543.
TEST(TickClock, WholeTicksInKnownTimes) {
  struct Case {
    const char* name;
    std::int64_t ns;
    std::int64_t ticks;
  };
  const Case cases[] = {
      {"nothing", 0, 0},
      {"the first tick lasts 54,925,401.15 ns", 54'925'401, 0},
      {"the second tick has begun 54,925,402 ns in", 54'925'402, 1},
      {"one second is 18.2 ticks", 1'000'000'000, 18},
      {"one hour", 3'600'000'000'000, 65543},
      {"one day", 86'400'000'000'000, 1573042},
      {"a year of run time", 365LL * 86'400'000'000'000, 574160576},
  };
  for (const Case& c : cases) EXPECT_EQ(TicksIn(c.ns), c.ticks) << c.name;
}

TEST(TickClock, ReadingIsTheLow32BitsSigned) {
  struct Case {
    std::int64_t ticks;
    std::int32_t reading;
  };
  const Case cases[] = {{0, 0},
                        {1, 1},
                        {kTwo31 - 1, std::numeric_limits<std::int32_t>::max()},
                        {kTwo31, std::numeric_limits<std::int32_t>::min()},
                        {kTwo32 - 1, -1},
                        {kTwo32, 0},
                        {kTwo32 + 5, 5}};
  for (const Case& c : cases) EXPECT_EQ(TickReading(c.ticks), c.reading) << c.ticks << " ticks";
}

// Differences have to be taken modulo 2^32. From 2^31 - 1 by one step, the readings go from
// 2147483647 to -2147483648, and the result must still be 1. With the arguments swapped it must be
// -1.
TEST(TickClock, SignedDifferencesStayRightAcrossTheWrap) {
  // Readings one, two and ten ticks apart, around the places where 32 bits wrap.
  const std::int64_t bases[] = {0, kTwo31 - 2, kTwo31 - 1, kTwo32 - 3, kTwo32 - 1, kTwo32 + kTwo31 - 1};
  const std::int64_t steps[] = {0, 1, 2, 10, 1000};
  for (const std::int64_t base : bases) {
    for (const std::int64_t step : steps) {
      const std::int32_t earlier = TickReading(base);
      const std::int32_t later = TickReading(base + step);
      EXPECT_EQ(TicksSince(later, earlier), step) << "from " << base << " by " << step;
      EXPECT_EQ(TicksSince(earlier, later), -step) << "from " << base << " by " << step;
    }
  }
}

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
  const Case cases[] = {
      {"next tick from its start", 0, 0, 1, 1},
      {"next tick from late in a tick", 41, 54'000'000, 42, 42},
      {"three ticks ahead", 10, 1'000, 13, 13},
      {"the tick already current", 10, 5, 10, -1},
      {"a tick already past", 10, 5, 8, -1},
      {"the next tick across the signed wrap", kTwo31 - 1, 17, kTwo31, kTwo31},
      {"the next tick across the unsigned wrap", kTwo32 - 1, 17, kTwo32, kTwo32},
  };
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
