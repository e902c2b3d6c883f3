// The one random source: a 32-bit linear congruential generator from state 0.
#include <gtest/gtest.h>

#include <cstdint>

#include "number/Random.h"

namespace newyear {
namespace {

TEST(Random, StateFollowsTheGeneratorFromZero) {
  // s := s * 0x08088405 + 1 (mod 2^32), from s = 0.
  const std::uint32_t states[] = {1U, 134775814U, 3698175007U, 870078620U, 1172187917U, 2884733762U};
  RandomSource source;
  EXPECT_EQ(source.State(), 0U);
  for (const std::uint32_t want : states) {
    source.Random(7);
    EXPECT_EQ(source.State(), want);
  }
  EXPECT_EQ(RandomSource::kMultiplier, 134775813U);
}

TEST(Random, FirstDrawsFromTheStartState) {
  // The result is the top part of s * n / 2^32.
  struct Draw {
    std::uint16_t n;
    std::uint16_t want;
  };
  const Draw draws[] = {{320, 0}, {320, 10}, {200, 172}, {64, 12}, {3, 0},
                        {3, 2},   {65535, 20885}, {0, 0},  {1, 0},  {5, 2}};
  RandomSource source;
  std::uint64_t count = 0;
  for (const Draw& d : draws) {
    EXPECT_EQ(source.Random(d.n), d.want) << "draw " << count + 1 << " of Random(" << d.n << ")";
    ++count;
    EXPECT_EQ(source.Draws(), count);
  }
}

TEST(Random, ZeroRangeGivesZeroAndStillAdvances) {
  RandomSource a;
  RandomSource b;
  for (int k = 0; k < 50; ++k) {
    EXPECT_EQ(a.Random(0), 0);
    b.Random(1000);
    EXPECT_EQ(a.State(), b.State()) << "a draw of 0 advances the state like any other";
  }
  EXPECT_EQ(a.Draws(), 50U);
}

TEST(Random, ResultsStayBelowTheirRange) {
  RandomSource source;
  const std::uint16_t ranges[] = {1, 2, 3, 5, 10, 160, 320, 65535};
  for (const std::uint16_t n : ranges) {
    std::uint16_t highest = 0;
    for (int k = 0; k < 20000; ++k) {
      const std::uint16_t r = source.Random(n);
      ASSERT_LT(r, n);
      if (r > highest) highest = r;
    }
    // In 20,000 draws every value of a small range comes up, the top one included.
    if (n <= 320) {
      EXPECT_EQ(highest + 1, n) << "Random(" << n << ")";
    }
  }
}

}  // namespace
}  // namespace newyear
