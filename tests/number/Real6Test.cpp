// The 6-byte real: rounding of a store, the range, and the byte layout.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/NumberTestValues.h"
#include "number/Extended.h"
#include "number/Random.h"
#include "number/Real6.h"

namespace newyear::testing {
namespace {

// A store keeps the top 40 of the 64 significand bits; bit 23 is the first dropped bit.
struct RoundCase {
  const char* name;
  std::uint64_t significand;
  std::uint64_t roundedSignificand;
  int exponentCarry;  // 1 when rounding up overflows into the next power of two
};

// clang-format off
const RoundCase kRoundCases[] = {
    {"ExactFortyBitsStayAsTheyAre", 0x8000000001000000ULL, 0x8000000001000000ULL, 0},
    {"TopBitOnlyStays", 0x8000000000000000ULL, 0x8000000000000000ULL, 0},
    {"HalfUnitWithEvenLastBitRoundsUp", 0x8000000000800000ULL, 0x8000000001000000ULL, 0},
    {"HalfUnitWithOddLastBitRoundsUp", 0x8000000001800000ULL, 0x8000000002000000ULL, 0},
    {"MoreThanHalfRoundsUp", 0x8000000000FFFFFFULL, 0x8000000001000000ULL, 0},
    {"FirstDroppedBitZeroRoundsDownWhateverFollows", 0x80000000007FFFFFULL, 0x8000000000000000ULL, 0},
    {"LowestBitAloneIsIgnored", 0x8000000000000001ULL, 0x8000000000000000ULL, 0},
    {"AllKeptBitsSetAndFirstDroppedZero", 0xFFFFFFFFFF7FFFFFULL, 0xFFFFFFFFFF000000ULL, 0},
    {"CarryIntoTheExponent", 0xFFFFFFFFFF800000ULL, 0x8000000000000000ULL, 1},
    {"CarryThroughALongRun", 0xABCDEFFFFF800001ULL, 0xABCDF00000000000ULL, 0},
};
// clang-format on

void PrintTo(const RoundCase& c, std::ostream* out) { *out << c.name; }

class Real6Rounding : public ::testing::TestWithParam<RoundCase> {};

TEST_P(Real6Rounding, StoreRoundsHalfAwayFromZeroOnTheFirstDroppedBit) {
  const RoundCase& c = GetParam();
  for (const int exponent : {-100, -4, 0, 3, 8, 31, 100}) {
    for (const bool negative : {false, true}) {
      const Real6 stored = Make(negative, c.significand, exponent);
      const Extended::Parts got = stored.Value().ToParts();
      const Extended::Parts want{negative, c.roundedSignificand, exponent + c.exponentCarry};
      EXPECT_TRUE(SameParts(got, want)) << "exponent " << exponent << (negative ? " negative" : " positive") << ": got "
                                        << got << ", want " << want;
      // Round is the same rule as a store.
      EXPECT_TRUE(SameParts(Real6::Round(Make(negative, c.significand, exponent)).ToParts(), want));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Real6Rounding, ::testing::ValuesIn(kRoundCases),
                         [](const ::testing::TestParamInfo<RoundCase>& p) { return std::string(p.param.name); });

TEST(Real6Rounding, StoringAStoredValueChangesNothing) {
  for (const RoundCase& c : kRoundCases) {
    const Real6 once = Make(false, c.significand, 5);
    const Real6 twice = once.Value();
    EXPECT_TRUE(once.Value() == twice.Value()) << c.name;
  }
}

TEST(Real6Range, ValuesBelowTheExponentRangeAreStoredAsZero) {
  struct Case {
    const char* name;
    int exponent;  // of the value 2^exponent * 1.5
    bool kept;
  };
  // Exponent byte 1 is the lowest in use (2^-128); below it there is only 0.
  // clang-format off
  const Case cases[] = {
      {"SmallestBinade", -128, true},
      {"OneBelowTheSmallestBinade", -129, false},
      {"FarBelow", -1000, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (const bool negative : {false, true}) {
      const Real6 stored = Make(negative, 0xC000000000000000ULL, c.exponent);
      const Extended::Parts p = stored.Value().ToParts();
      if (c.kept) {
        EXPECT_EQ(p.significand, 0xC000000000000000ULL) << c.name;
        EXPECT_EQ(p.exponent, c.exponent) << c.name;
        EXPECT_EQ(stored.ToBytes()[0], 1) << c.name;
      } else {
        EXPECT_EQ(p.significand, 0U) << c.name;
        EXPECT_EQ(stored.ToBytes(), Real6::Bytes{}) << c.name;
      }
    }
  }
}

TEST(Real6Range, WholeNumbersOfUpToThirtyTwoBitsAreExact) {
  const std::int32_t values[] = {0, 1, -1, 5, -5, 17, 325, -100, 420, 65535, 16777217, 2147483647, -2147483647 - 1};
  for (const std::int32_t v : values) {
    const Real6 stored = v;
    EXPECT_TRUE(stored.Value() == Extended(v)) << v;
    EXPECT_EQ(Trunc(stored), v) << v;
  }
}

// The rule TruncInRange stands for, as it reads: store, compare, cut.
std::int32_t PlainTruncInRange(Extended v, std::int32_t limit) {
  const Real6 stored = v;
  if (!(stored.Value() >= Extended(0) && stored.Value() < Extended(limit))) return -1;
  return Trunc(stored);
}

// Values next to each whole number near the screen's edges: an offset of m
// units of the number's lowest extended bit, so that every sum is exact. The
// first bit a store drops is 2^23 units of the lowest bit at the number's own
// exponent, so the offsets lie around it, and around a whole kept unit.
std::vector<Extended> ValuesNearTheEdges() {
  std::vector<Extended> values;
  const std::int64_t half = std::int64_t{1} << 23;
  // clang-format off
  const std::int64_t offsets[] = {
      0, 1, half - 1, half, half + 1, 2 * half - 1, 2 * half, 3 * half, std::int64_t{1} << 40};
  for (const std::int32_t whole : {-2, -1, 1, 2, 197, 198, 199, 200, 318, 319, 320, 321}) {
    const int exponent = Extended(whole).ToParts().exponent;
    for (const std::int64_t m : offsets) {
      for (const std::int64_t sign : {1, -1}) values.push_back(Extended(whole) + Dyadic(sign * m, 63 - exponent));
    }
  }
  // Zero of either sign, values below 1 that a store keeps, and values below
  // the format's range, which a store turns into +0.
  for (const bool negative : {false, true}) {
    values.push_back(Make(negative, 0, 0));
    for (const int exponent : {-1, -20, -41, -128, -129, -140, -16000}) {
      values.push_back(Make(negative, kTopBit, exponent));
      values.push_back(Make(negative, ~std::uint64_t{0}, exponent));
    }
  }
  values.push_back(-Extended(0));
  for (const std::int32_t far : {-1000000, 1000000, 2147483647, -2147483647}) values.emplace_back(far);
  return values;
}

TEST(Real6TruncInRange, MatchesStoreCompareAndCutNearTheEdges) {
  int roundedOntoTheNextWhole = 0;
  for (const Extended v : ValuesNearTheEdges()) {
    for (const std::int32_t limit : {199, 320}) {
      const std::int32_t want = PlainTruncInRange(v, limit);
      ASSERT_EQ(Real6::TruncInRange(v, limit), want) << "limit " << limit << ", value " << ::testing::PrintToString(v);
      if (want != -1 && want != Trunc(v)) ++roundedOntoTheNextWhole;
    }
  }
  // The cases include stores that carry a value just below a whole number onto it.
  EXPECT_GT(roundedOntoTheNextWhole, 0);
}

TEST(Real6TruncInRange, MatchesStoreCompareAndCutOnRandomValues) {
  // Random significands from a fixed generator, at every exponent from far
  // below 1 to well past the screen, of either sign.
  RandomSource source;
  auto bits = [&source] {
    std::uint64_t b = 0;
    for (int k = 0; k < 4; ++k) b = (b << 16) | source.Random(65535);
    return b;
  };
  // clang-format on
  for (int n = 0; n < 200000; ++n) {
    const int exponent = static_cast<int>(source.Random(160)) - 140;  // 2^-140 .. 2^19
    const Extended v = Make(source.Random(4) == 0, bits() | kTopBit, exponent);
    for (const std::int32_t limit : {199, 320}) {
      ASSERT_EQ(Real6::TruncInRange(v, limit), PlainTruncInRange(v, limit))
          << "limit " << limit << ", value " << ::testing::PrintToString(v);
    }
  }
}

// TruncFixedInRange against the rule on the value m / 2^fractionBits itself:
// around each whole number, where a store's rounding can carry onto it, from
// the lowest bit a store can round at to well below, and at random.
// Fixed-point values at and around each whole number where a store can round
// onto it, from the lowest bit a store can round at to well below.
std::vector<std::int64_t> AroundWholeNumbers(int fractionBits) {
  std::vector<std::int64_t> ms;
  for (const std::int64_t whole : {0, 1, 2, 100, 198, 199, 200, 319, 320, 321, 4095, 1 << 18}) {
    if (whole >= (std::int64_t{1} << (62 - fractionBits))) continue;
    const std::int64_t at = whole << fractionBits;
    for (int bit = 0; bit <= 24; ++bit) {
      const std::int64_t d = std::int64_t{1} << bit;
      for (const std::int64_t m : {at - d, at - d + 1, at - d - 1, at + d, at}) ms.push_back(m);
    }
  }
  return ms;
}

TEST(Real6TruncFixedInRange, MatchesStoreCompareAndCut) {
  RandomSource source;
  auto bits = [&source] {
    std::uint64_t b = 0;
    for (int k = 0; k < 4; ++k) b = (b << 16) | source.Random(65535);
    return b;
  };
  int rounded = 0;
  int checked = 0;
  for (const int fractionBits : {43, 40, 30, 24, 23, 22, 10, 0}) {
    std::vector<std::int64_t> ms = AroundWholeNumbers(fractionBits);
    for (int n = 0; n < 20000; ++n) {
      const int width = 1 + static_cast<int>(source.Random(62));
      ms.push_back(static_cast<std::int64_t>(bits() >> (64 - width)));
    }
    for (const std::int64_t m : ms) {
      for (const std::int32_t limit : {199, 320}) {
        const std::int32_t want = PlainTruncInRange(Dyadic(m, fractionBits), limit);
        ASSERT_EQ(Real6::TruncFixedInRange(m, fractionBits, limit), want)
            << "m " << m << ", fraction bits " << fractionBits << ", limit " << limit;
        if (m >= 0 && want >= 0 && want != (m >> fractionBits)) ++rounded;
        ++checked;
      }
    }
  }
  // The cases include stores that carry a value just below a whole number onto it.
  EXPECT_GT(rounded, 100);
  EXPECT_GT(checked, 300000);
}

struct LayoutCase {
  const char* name;
  Extended value;
  Real6::Bytes bytes;
};

std::vector<LayoutCase> LayoutCases() {
  return {
      {"Zero", Extended(0), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"One", Extended(1), {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"MinusOne", Extended(-1), {0x81, 0x00, 0x00, 0x00, 0x00, 0x80}},
      {"Half", Dyadic(1, 1), {0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"Two", Extended(2), {0x82, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"Three", Extended(3), {0x82, 0x00, 0x00, 0x00, 0x00, 0x40}},
      {"Ten", Extended(10), {0x84, 0x00, 0x00, 0x00, 0x00, 0x20}},
      {"MinusTen", Extended(-10), {0x84, 0x00, 0x00, 0x00, 0x00, 0xA0}},
      {"MinusNineteen", Extended(-19), {0x85, 0x00, 0x00, 0x00, 0x00, 0x98}},
      {"MinusHundred", Extended(-100), {0x87, 0x00, 0x00, 0x00, 0x00, 0xC8}},
      {"ThreeHundredTwentyFive", Extended(325), {0x89, 0x00, 0x00, 0x00, 0x80, 0x22}},
      {"FourHundredTwenty", Extended(420), {0x89, 0x00, 0x00, 0x00, 0x00, 0x52}},
      {"OneTenth", constants::kTenth, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
      {"Pi", -constants::kMinusPi, {0x82, 0x21, 0xA2, 0xDA, 0x0F, 0x49}},
      {"MinusPi", constants::kMinusPi, {0x82, 0x21, 0xA2, 0xDA, 0x0F, 0xC9}},
      {"LargestFractionBelowTwo", Make(false, 0xFFFFFFFFFF000000ULL, 0), {0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"FractionLowestBit", Make(false, 0x8000000001000000ULL, 0), {0x81, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"SmallestPositive", Make(false, kTopBit, -128), {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
}

TEST(Real6Layout, KnownValuesHaveTheirBytePatterns) {
  for (const LayoutCase& c : LayoutCases()) {
    const Real6 stored = c.value;
    EXPECT_EQ(stored.ToBytes(), c.bytes) << c.name;
    EXPECT_TRUE(Real6::FromBytes(c.bytes).Value() == stored.Value()) << c.name;
  }
}

TEST(Real6Layout, ExponentByteZeroMeansZeroWhateverTheFraction) {
  const Real6 r = Real6::FromBytes({0x00, 0x12, 0x34, 0x56, 0x78, 0x9A});
  EXPECT_TRUE(r.Value() == Extended(0));
  EXPECT_EQ(r.ToBytes(), Real6::Bytes{});
}

TEST(Real6Layout, EveryNonZeroPatternSurvivesARoundTrip) {
  // Patterns spread over all bytes, from the show's own generator.
  RandomSource source;
  for (int n = 0; n < 20000; ++n) {
    Real6::Bytes b{};
    for (auto& byte : b) byte = static_cast<std::uint8_t>(source.Random(256));
    if (b[0] == 0) b[0] = 1;
    const Real6 r = Real6::FromBytes(b);
    ASSERT_EQ(r.ToBytes(), b) << "pattern " << n;
    // And the value read back stores to itself.
    const Real6 again = r.Value();
    ASSERT_TRUE(again.Value() == r.Value()) << "pattern " << n;
  }
}

TEST(Real6Layout, StoredValuesSurviveARoundTrip) {
  Real6 t = 0;
  for (int k = 0; k < 200; ++k) {
    for (const Real6 v : {t, Real6(-Extended(t)), Real6(Extended(t) * Extended(37) - Extended(1000))}) {
      const Real6 back = Real6::FromBytes(v.ToBytes());
      ASSERT_TRUE(back.Value() == v.Value()) << "step " << k;
    }
    t = t + constants::kTenth;
  }
}

}  // namespace
}  // namespace newyear::testing
