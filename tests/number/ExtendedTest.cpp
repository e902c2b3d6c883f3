// Extended precision: the rounding of each operation, the constants, Trunc,
// and the two loops that depend on the exact rounding of their stores.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/NumberTestValues.h"
#include "number/Extended.h"
#include "number/Real6.h"

namespace newyear::testing {
namespace {

// The want column uses sums that are exact, such as 1 + 2^-62, and only the first row pins raw
// bits, so the later rows lean on it. A tie goes to the neighbour whose last significand bit is 0:
// 2 - 2^-64 lies halfway between 2 - 2^-63, whose bits are all ones, and 2, so it gives 2.
// Likewise (1 + 2^-32)^2 = 1 + 2^-31 + 2^-64 is a tie and drops its last term.
TEST(ExtendedArithmetic, EachOperationRoundsToNearestWithTiesToEven) {
  const Extended one = 1;
  struct Case {
    const char* name;
    Extended got;
    Extended want;
  };
  // clang-format off
  const Case cases[] = {
      // The significand has 64 bits: 1 + 2^-63 is representable, 2^-64 is half a unit of 1.
      {"LastBitOfOneIsKept", one + Dyadic(1, 63), Make(false, kTopBit | 1U, 0)},
      {"TieWithEvenNeighbourStays", one + Dyadic(1, 64), one},
      {"TieWithOddNeighbourGoesToEven", (one + Dyadic(1, 63)) + Dyadic(1, 64), one + Dyadic(1, 62)},
      {"ThreeHalfUnitsGoToEven", one + Dyadic(3, 64), one + Dyadic(1, 62)},
      {"AboveATieRoundsUp", one + (Dyadic(1, 64) + Dyadic(1, 90)), one + Dyadic(1, 63)},
      {"EachSumRoundsOnItsOwn", (one + Dyadic(1, 64)) + Dyadic(1, 90), one},
      {"DifferenceRoundsToo", Extended(2) - Dyadic(1, 64), Extended(2)},
      {"ProductTieGoesToEven", (one + Dyadic(1, 32)) * (one + Dyadic(1, 32)), one + Dyadic(1, 31)},
      {"ProductAboveATieRoundsUp", (one + Dyadic(1, 32)) * (one + Dyadic(1, 32) + Dyadic(1, 63)),
       one + Dyadic(1, 31) + Dyadic(1, 62)},
      {"TenTimesTheTenthRoundsToExactlyOne", Extended(10) * constants::kTenth, one},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_TRUE(c.got == c.want) << c.name << ": got " << c.got.ToParts() << ", want " << c.want.ToParts();
  }
}

// The two values differ by 2^-63, which a double's 53 bits cannot hold, so a comparison that went
// through double would find them equal.
TEST(ExtendedArithmetic, ComparisonsAreExactOnTheLastBit) {
  const Extended a = 1;
  const Extended b = a + Dyadic(1, 63);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > a);
  EXPECT_TRUE(a <= b);
  EXPECT_FALSE(a >= b);
  EXPECT_TRUE(a != b);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(-b < -a);
  // Zeros compare equal whatever their sign, as in IEEE 754.
  EXPECT_TRUE(Extended(0) == -Extended(0));
}

// A value is significand * 2^(exponent - 63). The rows all have the top bit set because ToParts
// gives the normalised form; a row without it would not come back unchanged.
TEST(ExtendedArithmetic, PartsRoundTrip) {
  // clang-format off
  const Extended::Parts cases[] = {
      {false, kTopBit, 0},
      {true, 0xC90FDAA22168C235ULL, 1},
      {false, 0xFFFFFFFFFFFFFFFFULL, -40},
      {true, 0x8000000000000001ULL, 60},
      {false, 0xCCCCCCCCCCCCCCCDULL, -4},
  };
  // clang-format on
  for (const Extended::Parts& p : cases) {
    EXPECT_TRUE(SameParts(Make(p.negative, p.significand, p.exponent).ToParts(), p)) << p;
  }
  // An unnormalised significand is normalised.
  EXPECT_TRUE(SameParts(Make(false, 5, 63).ToParts(), Extended::Parts{false, 0xA000000000000000ULL, 2}));
  // 325 is 101000101 in binary, nine bits, so the leading one moves up to bit 63 and the exponent
  // is 8.
  EXPECT_TRUE(SameParts(Extended(-325).ToParts(), Extended::Parts{true, 0xA280000000000000ULL, 8}));
  // Zero has no leading one to normalise, so a zero significand is what marks it; the exponent is
  // not checked here.
  EXPECT_EQ(Extended(0).ToParts().significand, 0U);
}

TEST(ExtendedConstants, EachIsTheExtendedValueNearestToIt) {
  // Significands from the binary expansion of pi = 0xC90FDAA22168C234 C4C6628B... * 2^-62,
  // and of one tenth = 0xCCCC... * 2^-67, each rounded to 64 bits.
  struct Case {
    const char* name;
    Extended value;
    Extended::Parts parts;
    double approximately;
  };
  // clang-format off
  const Case cases[] = {
      {"OneAndAHalf", constants::kOneAndAHalf, {false, 0xC000000000000000ULL, 0}, 1.5},
      {"Tenth", constants::kTenth, {false, 0xCCCCCCCCCCCCCCCDULL, -4}, 0.1},
      {"Twentieth", constants::kTwentieth, {false, 0xCCCCCCCCCCCCCCCDULL, -5}, 0.05},
      {"HalfPi", constants::kHalfPi, {false, 0xC90FDAA22168C235ULL, 0}, 1.5707963267948966},
      {"MinusPi", constants::kMinusPi, {true, 0xC90FDAA22168C235ULL, 1}, -3.141592653589793},
      {"ThreeHalfPi", constants::kThreeHalfPi, {false, 0x96CBE3F9990E91A8ULL, 2}, 4.71238898038469},
      {"SevenHalfPi", constants::kSevenHalfPi, {false, 0xAFEDDF4DDD3BA9EEULL, 3}, 10.995574287564276},
      {"MinusThreeQuarterPi", constants::kMinusThreeQuarterPi, {true, 0x96CBE3F9990E91A8ULL, 1}, -2.356194490192345},
      {"MinusHalfPi", constants::kMinusHalfPi, {true, 0xC90FDAA22168C235ULL, 0}, -1.5707963267948966},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_TRUE(SameParts(c.value.ToParts(), c.parts)) << c.name << ": " << c.value.ToParts();
    // The decimal literal is a second check, independent of the hexadecimal digits. Near 11
    // neighbouring doubles are 2^-49, about 1.8e-15, apart, so the SevenHalfPi row passes only on
    // the very same double.
    EXPECT_NEAR(c.value.ToDouble(), c.approximately, 1e-15) << c.name;
  }
}

TEST(ExtendedConstants, AnglesStoredAsReal6LieWhereTheShowNeedsThem) {
  // 3pi/2 as stored lies just below 3pi/2, so its cosine is a tiny negative number.
  const Real6 threeHalfPi = constants::kThreeHalfPi;
  // The store drops the low 24 bits, 0x0E91A8, whose first bit is 0, so it rounds down by 954792 *
  // 2^-61, about 4.1e-13. The tolerance is far smaller than that shift, so an unrounded constant
  // would fail.
  EXPECT_NEAR(threeHalfPi.Value().ToDouble(), 4.712388980384276, 1e-15);
  const double cosThreeHalf = Cos(threeHalfPi).ToDouble();
  EXPECT_LT(cosThreeHalf, 0.0);
  EXPECT_GT(cosThreeHalf, -1e-12);
  // -pi/2 as stored lies about 7.4e-13 above -pi/2: a tiny positive cosine.
  const Real6 minusHalfPi = constants::kMinusHalfPi;
  // Here 0x68C235 is dropped, again starting with a 0 bit, so the magnitude shrinks by 6865461 *
  // 2^-63, about 7.44e-13. Near -pi/2 the cosine equals that distance, hence the narrow bounds
  // below.
  const double cosMinusHalf = Cos(minusHalfPi).ToDouble();
  EXPECT_GT(cosMinusHalf, 7.0e-13);
  EXPECT_LT(cosMinusHalf, 8.0e-13);
}

TEST(ExtendedFunctions, CosineAndSineAtKnownPoints) {
  EXPECT_TRUE(Cos(Extended(0)) == Extended(1));
  EXPECT_TRUE(Sin(Extended(0)) == Extended(0));
  // Doubles next to 1 are at least 1.1e-16 away, so this tolerance demands exactly 1 after
  // conversion.
  EXPECT_NEAR(Sin(constants::kHalfPi).ToDouble(), 1.0, 1e-18);
  EXPECT_NEAR(Cos(constants::kMinusPi).ToDouble(), -1.0, 1e-18);
  EXPECT_NEAR(Sin(constants::kMinusThreeQuarterPi).ToDouble(), -0.7071067811865476, 1e-15);
  EXPECT_NEAR(Cos(constants::kMinusThreeQuarterPi).ToDouble(), -0.7071067811865476, 1e-15);
}

// The offsets are chosen so that the sums are exact: below 1 the spacing is 2^-64, so 1 - 2^-64 is
// held as it is and must give 0. Rounding to nearest or toward minus infinity would fail several
// rows.
TEST(ExtendedTrunc, CutsTowardZero) {
  struct Case {
    const char* name;
    Extended value;
    std::int32_t want;
  };
  // clang-format off
  const Case cases[] = {
      {"Zero", Extended(0), 0},
      {"PositiveFraction", Dyadic(11, 2), 2},        // 2.75
      {"NegativeFraction", Dyadic(-11, 2), -2},      // -2.75
      {"MinusHalf", Dyadic(-1, 1), 0},
      {"MinusOneAndAHalf", Dyadic(-3, 1), -1},
      {"MinusTenth", -constants::kTenth, 0},
      {"JustBelowOne", Extended(1) - Dyadic(1, 64), 0},
      {"JustAboveMinusOne", Dyadic(1, 64) - Extended(1), 0},
      {"JustBelowMinusNinetyNine", Extended(-99) - Dyadic(1, 40), -99},
      {"JustAboveMinusHundred", Extended(-100) + Dyadic(1, 40), -99},
      {"WholeNegative", Extended(-117), -117},
      {"WholePositive", Extended(437), 437},
      {"JustBelowThreeHundredTwenty", Extended(320) - Dyadic(1, 40), 319},
      {"LargestInt32", Extended(2147483647), 2147483647},
      {"SmallestInt32", Extended(-2147483647) - Extended(1), -2147483647 - 1},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(Trunc(c.value), c.want) << c.name;
}

// The tail parameter t: starts at 0 and grows by the tenth, each sum stored as Real6.
std::vector<Real6> TailParameters(int count) {
  std::vector<Real6> t;
  Real6 v = 0;
  for (int k = 0; k < count; ++k) {
    // The value is stored before the step, so t[k] is the result of k additions and t[0] is 0.
    // Rounding errors build up from step to step; computing k * 0.1 directly would give other
    // values.
    t.push_back(v);
    v = v + constants::kTenth;
  }
  return t;
}

// Compares t_k with k/10 exactly: 10 * t_k needs at most 44 bits, so the product is exact.
int CompareWithTenths(const Real6& t, int k) {
  // One tenth has no finite binary form, so t is scaled up instead of dividing k by 10, which
  // would round.
  const Extended tenTimes = Extended(10) * t;
  if (tenTimes < Extended(k)) return -1;
  if (tenTimes > Extended(k)) return 1;
  return 0;
}

TEST(TailParameter, AgainstTheTenthsItStandsFor) {
  const std::vector<Real6> t = TailParameters(82);
  for (int k = 0; k <= 81; ++k) {
    // Steps 0 and 5 are left at 0: there the stored sum equals k/10 exactly. Step 1 is above
    // because the tenth's kept bits 0xCCCCCCCCCC round up to 0xCCCCCCCCCD.
    int want = 0;
    if ((k >= 1 && k <= 4) || (k >= 6 && k <= 22)) want = 1;
    if (k >= 23) want = -1;
    EXPECT_EQ(CompareWithTenths(t[static_cast<std::size_t>(k)], k), want) << "step " << k;
  }
}

TEST(TailParameter, EightyOneStepsBeforeItReachesEight) {
  const std::vector<Real6> t = TailParameters(82);
  // Between 4 and 8 the lowest kept bit is worth 2^-37, about 7.3e-12, so the gap is several units
  // of accumulated error, not one rounding.
  const double below = (Extended(8) - t[80]).ToDouble();
  EXPECT_GT(below, 5e-11);
  EXPECT_LT(below, 1e-10);
  EXPECT_TRUE(Extended(t[81]) >= Extended(8));
  EXPECT_NEAR(t[81].Value().ToDouble(), 8.1, 1e-9);

  // The loop as the show runs it: while t < 8.
  int steps = 0;
  // With exact tenths the loop would stop after 80 steps; t[80] falling just short of 8 lets one
  // more through.
  for (Real6 v = 0; Extended(v) < Extended(8); v = v + constants::kTenth) ++steps;
  EXPECT_EQ(steps, 81);
}

// Bands are inclusive at both ends and together cover steps 0 to 80. Multiplying a 40-bit value by
// 1.5 needs at most 42 bits, so the product is exact and cannot round up to a whole number: step
// 80 gives 11, not 12. Step 20 does give 3, since t[20] lies above 2.
TEST(TailParameter, ColorOffsetTable) {
  struct Band {
    int first;
    int last;
    std::int32_t offset;
  };
  const Band bands[] = {{0, 6, 0},   {7, 13, 1},  {14, 19, 2}, {20, 26, 3}, {27, 33, 4},  {34, 40, 5},
                        {41, 46, 6}, {47, 53, 7}, {54, 60, 8}, {61, 66, 9}, {67, 73, 10}, {74, 80, 11}};
  // The last index is 80, and the vector's operator[] does not check bounds, so a band must not
  // run past it.
  const std::vector<Real6> t = TailParameters(81);
  int checked = 0;
  for (const Band& band : bands) {
    for (int k = band.first; k <= band.last; ++k) {
      EXPECT_EQ(Trunc(constants::kOneAndAHalf * t[static_cast<std::size_t>(k)]), band.offset) << "step " << k;
      ++checked;
    }
  }
  // The count catches a band that was dropped or shortened, which the loop alone would pass over
  // in silence.
  EXPECT_EQ(checked, 81);
  // 1.5 * 4 and 1.5 * 6 would give 6 and 9: t is just below 4 and 6 at steps 40 and 60.
  EXPECT_EQ(CompareWithTenths(t[40], 40), -1);
  EXPECT_EQ(CompareWithTenths(t[60], 60), -1);
}

}  // namespace
}  // namespace newyear::testing
