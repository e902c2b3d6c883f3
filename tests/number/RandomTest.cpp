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
  const Draw draws[] = {{320, 0}, {320, 10},      {200, 172}, {64, 12}, {3, 0},
                        {3, 2},   {65535, 20885}, {0, 0},     {1, 0},   {5, 2}};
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

// The shortcuts against the plain rule: from many states (reached by plain
// draws), each must leave the source where that many plain draws leave it and
// give the same results.
TEST(Random, JumpsAndBlocksMatchPlainDraws) {
  RandomSource walker;
  for (int start = 0; start < 500; ++start) {
    const std::uint16_t gap = walker.Random(97);
    for (std::uint16_t k = 0; k < gap; ++k) walker.Random(2);

    RandomSource plain = walker;
    RandomSource skipped = walker;
    for (int k = 0; k < 240; ++k) plain.Random(2);
    skipped.Skip<240>();
    ASSERT_EQ(skipped.State(), plain.State()) << "Skip<240> from state " << walker.State();
    ASSERT_EQ(skipped.Draws(), plain.Draws());

    RandomSource one = walker;
    one.Skip<1>();
    RandomSource single = walker;
    single.Random(5);
    ASSERT_EQ(one.State(), single.State());

    RandomSource block = walker;
    RandomSource each = walker;
    const auto states = block.NextStates<8>();
    for (std::size_t k = 0; k < states.size(); ++k) {
      const std::uint16_t n = k % 2 == 0 ? 2 : 10;
      ASSERT_EQ(RandomSource::Scale(states[k], n), each.Random(n)) << "draw " << k + 1 << " of a block";
    }
    ASSERT_EQ(block.State(), each.State());
    ASSERT_EQ(block.Draws(), each.Draws());
  }
}

// Eight results a byte each: from many states, for ranges up to the largest
// whose results fit a byte, each byte must be what that draw of Random(n)
// gives, and the source must stand where eight plain draws leave it.
TEST(Random, ResultBytesMatchPlainDraws) {
  const std::uint16_t ranges[] = {0, 1, 2, 3, 10, 15, 16, 17, 100, 255, 256};
  RandomSource walker;
  for (int start = 0; start < 300; ++start) {
    const std::uint16_t gap = walker.Random(37);
    for (std::uint16_t k = 0; k < gap; ++k) walker.Random(2);
    for (const std::uint16_t n : ranges) {
      RandomSource bytes = walker;
      RandomSource plain = walker;
      const std::uint64_t results = bytes.NextResultBytes(n);
      for (int k = 0; k < 8; ++k) {
        ASSERT_EQ((results >> (8 * k)) & 0xFFU, plain.Random(n))
            << "draw " << k + 1 << " of Random(" << n << ") from state " << walker.State();
      }
      ASSERT_EQ(bytes.State(), plain.State());
      ASSERT_EQ(bytes.Draws(), plain.Draws());
      RandomSource rule = walker;
      ASSERT_EQ(rule.NextResultBytesPlain(n), results) << "Random(" << n << ") from state " << walker.State();
      ASSERT_EQ(rule.State(), plain.State());
      ASSERT_EQ(rule.Draws(), plain.Draws());
    }
  }
}

TEST(Random, JumpOfZeroStepsIsTheIdentity) {
  constexpr RandomSource::Jump none = RandomSource::JumpOf(0);
  EXPECT_EQ(none.multiplier, 1U);
  EXPECT_EQ(none.increment, 0U);
  constexpr RandomSource::Jump one = RandomSource::JumpOf(1);
  EXPECT_EQ(one.multiplier, RandomSource::kMultiplier);
  EXPECT_EQ(one.increment, 1U);
}

}  // namespace
}  // namespace newyear
