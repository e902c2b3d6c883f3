// The timer's arithmetic: 1193182/65536 ticks a second, when each tick begins
// (in nanoseconds and to the nearest centisecond), the wrapping signed 32-bit
// reading and its differences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "machine/Ticks.h"

namespace newyear {
namespace {

// ReferenceTickStart multiplies before it divides: for tick 2^36 the product is 2^52 times a
// billion, about 2^82, far past 64 bits. The __extension__ keyword lets this non-standard type
// through pedantic builds.
__extension__ using Wide = unsigned __int128;

// An independent reference: tick k begins at ceil(k * 65536 s / 1193182).
std::int64_t ReferenceTickStart(std::int64_t tick) {
  const Wide numerator = static_cast<Wide>(tick) * 65536U * static_cast<Wide>(kNanosecondsPerSecond);
  // Adding the divisor less one turns the truncating division into a ceiling: tick 1 lies at
  // 54,925,401.15 ns and gives 54,925,402. The type is unsigned, so the tick must not be negative.
  return static_cast<std::int64_t>((numerator + 1193182U - 1U) / 1193182U);
}

constexpr std::int64_t kTwo31 = std::int64_t{1} << 31;
constexpr std::int64_t kTwo32 = std::int64_t{1} << 32;

TEST(Ticks, TickBoundariesMatchTheTimerRate) {
  // Ticks around one second (18 and 19), one hour and one day, then both sides of 2^31 and 2^32,
  // where 32-bit arithmetic inside either conversion would show.
  const std::int64_t ticks[] = {0,     1,       2,          17,     18,     19,         1000,
                                65543, 1573042, kTwo31 - 1, kTwo31, kTwo32, kTwo32 + 7, std::int64_t{1} << 36};
  for (const std::int64_t k : ticks) {
    const std::int64_t start = TickStart(k);
    EXPECT_EQ(start, ReferenceTickStart(k)) << "tick " << k;
    EXPECT_EQ(TicksIn(start), k) << "tick " << k << " has begun at its start";
    if (k > 0) {
      // Together with the check at the start itself, this pins the boundary to the nanosecond.
      // Tick 0 is left out because its predecessor would need a negative time.
      EXPECT_EQ(TicksIn(start - 1), k - 1) << "tick " << k << " has not begun 1 ns earlier";
    }
  }
}

TEST(Ticks, WholeTicksInKnownTimes) {
  struct Case {
    const char* name;
    // Elapsed time; the count expected for it is rounded down, so a tick counts only once it has
    // begun. The largest case would overflow 64 bits if it were simply multiplied by the timer
    // rate.
    std::int64_t ns;
    std::int64_t ticks;
  };
  // clang-format off
  const Case cases[] = {
      {"nothing", 0, 0},
      {"the first tick lasts 54,925,401.15 ns", 54'925'401, 0},
      {"the second tick has begun 54,925,402 ns in", 54'925'402, 1},
      {"one second is 18.2 ticks", 1'000'000'000, 18},
      {"one hour", 3'600'000'000'000, 65543},
      {"one day", 86'400'000'000'000, 1573042},
      {"one minute", 60'000'000'000, 1092},
      {"a year of run time", 365LL * 86'400'000'000'000, 574160576},
      {"the longest time there is", std::numeric_limits<std::int64_t>::max(), 167925437830},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(TicksIn(c.ns), c.ticks) << c.name;
}

TEST(Ticks, ReadingIsTheLow32BitsSigned) {
  struct Case {
    std::int64_t ticks;
    std::int32_t reading;
  };
  // The sign flips between 2^31 - 1 and 2^31, and 2^32 - 1 has all its low bits set, so it reads
  // as -1.
  const Case cases[] = {{0, 0},
                        {1, 1},
                        {kTwo31 - 1, std::numeric_limits<std::int32_t>::max()},
                        {kTwo31, std::numeric_limits<std::int32_t>::min()},
                        {kTwo32 - 1, -1},
                        {kTwo32, 0},
                        {kTwo32 + 5, 5}};
  for (const Case& c : cases) EXPECT_EQ(TickReading(c.ticks), c.reading) << c.ticks << " ticks";
}

TEST(Ticks, SignedDifferencesStayRightAcrossTheWrap) {
  // Readings one, two and ten ticks apart, around the places where 32 bits wrap.
  const std::int64_t bases[] = {0, kTwo31 - 2, kTwo31 - 1, kTwo32 - 3, kTwo32 - 1, kTwo32 + kTwo31 - 1};
  const std::int64_t steps[] = {0, 1, 2, 10, 1000};
  // From base 2^31 - 1 by one tick the readings are 2147483647 and -2147483648, yet the difference
  // must be 1. From 2^32 - 1 by ten they are -1 and 9, giving 10.
  for (const std::int64_t base : bases) {
    for (const std::int64_t step : steps) {
      const std::int32_t earlier = TickReading(base);
      const std::int32_t later = TickReading(base + step);
      EXPECT_EQ(TicksSince(later, earlier), step) << "from " << base << " by " << step;
      EXPECT_EQ(TicksSince(earlier, later), -step) << "from " << base << " by " << step;
    }
  }
}

// One tick in seconds is 65536 / 1193182 in lowest terms: checked as the build compiles.
static_assert(kTickSecondsNumerator * kTimerInputHz == kTickSecondsDenominator * kTimerCyclesPerTick);
// With no common factor left, the cross product above admits just one fraction: both sides of
// 65536/1193182 halved.
static_assert(std::gcd(kTickSecondsNumerator, kTickSecondsDenominator) == 1);
static_assert(kTickSecondsNumerator == 32768 && kTickSecondsDenominator == 596591);

TEST(Ticks, EachTickStartsAtTheNearestCentisecond) {
  for (std::int64_t k = 0; k < 200000; ++k) {
    // 6553600 is 65536 times 100 centiseconds. The reduced denominator, 596591, is odd, so no
    // start falls exactly halfway and the rule for rounding halves never matters.
    const long double exact = static_cast<long double>(k) * 6553600.0L / 1193182.0L;
    ASSERT_EQ(TickStartCentiseconds(k), std::llroundl(exact)) << "tick " << k;
  }
  EXPECT_EQ(TickStartCentiseconds(0), 0);
  EXPECT_EQ(TickStartCentiseconds(1), 5);   // 5.49 cs
  EXPECT_EQ(TickStartCentiseconds(2), 11);  // 10.98 cs
}

}  // namespace
TEST(FirstTickFrom, IsTheFirstTickBeginningAtOrAfterTheMoment) {
  constexpr std::int64_t kNsPerS = kNanosecondsPerSecond;
  // Tick k begins at k * 65536 / 1193182 s.
  const auto begins = [](std::int64_t k) {
    return static_cast<long double>(k) * kTimerCyclesPerTick / kTimerInputHz * kNsPerS;
  };
  for (const std::int64_t ns : {std::int64_t{0}, std::int64_t{1}, std::int64_t{54925000}, 3 * kNsPerS, 60 * kNsPerS,
                                3600 * kNsPerS + 123456789, std::int64_t{366} * 24 * 3600 * kNsPerS}) {
    const std::int64_t k = FirstTickFrom(ns);
    // This bound and the next one make k the smallest tick that qualifies. The 1e-3 ns of slack
    // allows for rounding in the long double reference.
    EXPECT_GE(begins(k), static_cast<long double>(ns) - 1e-3L) << ns;
    if (k > 0) {
      EXPECT_LT(begins(k - 1), static_cast<long double>(ns)) << ns;
    }
  }
  // Rounded up, where TicksIn gives 1092 for the same minute.
  EXPECT_EQ(FirstTickFrom(60 * kNsPerS), 1093);  // 60 s is 1092.39 ticks
  // A moment before the start yields tick 0, not a negative tick.
  EXPECT_EQ(FirstTickFrom(-5), 0);
}

}  // namespace newyear
