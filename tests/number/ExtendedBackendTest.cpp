// The software extended type against the native x87 long double, in a build
// where Extended is the native type: the same operands, given by their binary
// parts, must give the same parts back from every operation the show uses.
//
// Cosine and sine of both types are checked against an independent reference
// made here from a Taylor series with 320-bit arithmetic: both must be the
// correctly rounded values.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_bin_float.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "number/Extended.h"
#include "number/ExtendedSoftware.h"
#include "number/Real6.h"

namespace newyear::testing {
namespace {

using Native = Extended;
using Soft = SoftwareExtended;

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

struct Value {
  bool negative = false;
  std::uint64_t significand = 0;
  int exponent = 0;

  Native AsNative() const { return Native::FromParts(negative, significand, exponent); }
  Soft AsSoft() const { return Soft::FromParts(negative, significand, exponent); }
};

Value Of(const ExtendedParts& p) { return {p.negative, p.significand, p.exponent}; }
Value Of(Native n) { return Of(n.ToParts()); }
Value Of(Soft s) { return Of(s.ToParts()); }

std::string Describe(const Value& v) {
  std::ostringstream out;
  out << (v.negative ? "-" : "+") << "0x" << std::hex << v.significand << std::dec << "*2^(" << v.exponent << "-63)";
  return out.str();
}

// Sign, significand and exponent all equal; a zero keeps its sign.
::testing::AssertionResult SameValue(Native n, Soft s) {
  const Value a = Of(n);
  const Value b = Of(s);
  if (a.negative == b.negative && a.significand == b.significand && a.exponent == b.exponent) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "native " << Describe(a) << ", software " << Describe(b);
}

// Every operation on one pair of operands, both ways round.
void ExpectSameOperations(const Value& x, const Value& y, const std::string& what) {
  const Native a = x.AsNative();
  const Native b = y.AsNative();
  const Soft p = x.AsSoft();
  const Soft q = y.AsSoft();
  const std::string operands = what + ": " + Describe(x) + ", " + Describe(y);
  EXPECT_TRUE(SameValue(a, p)) << operands;
  EXPECT_TRUE(SameValue(a + b, p + q)) << "sum of " << operands;
  EXPECT_TRUE(SameValue(b + a, q + p)) << "sum of " << operands;
  EXPECT_TRUE(SameValue(a - b, p - q)) << "difference of " << operands;
  EXPECT_TRUE(SameValue(b - a, q - p)) << "difference of " << operands;
  EXPECT_TRUE(SameValue(a * b, p * q)) << "product of " << operands;
  EXPECT_TRUE(SameValue(-a, -p)) << "negation of " << operands;
  EXPECT_EQ(a < b, p < q) << "< " << operands;
  EXPECT_EQ(a > b, p > q) << "> " << operands;
  EXPECT_EQ(a <= b, p <= q) << "<= " << operands;
  EXPECT_EQ(a >= b, p >= q) << ">= " << operands;
  EXPECT_EQ(a == b, p == q) << "== " << operands;
  EXPECT_EQ(a != b, p != q) << "!= " << operands;
}

// ---------------------------------------------------------------------------
// Random operands, by kind.

struct OperandKind {
  const char* name;
  std::function<std::pair<Value, Value>(std::mt19937_64&)> make;
};

bool Coin(std::mt19937_64& rng) { return (rng() & 1U) != 0; }
int Between(std::mt19937_64& rng, int low, int high) {
  return low + static_cast<int>(rng() % static_cast<std::uint64_t>(high - low + 1));
}
Value RandomValue(std::mt19937_64& rng, int lowExponent, int highExponent) {
  return {Coin(rng), rng() | kTop, Between(rng, lowExponent, highExponent)};
}

// clang-format off
const OperandKind kOperandKinds[] = {
    {"WideExponents",
     [](std::mt19937_64& rng) { return std::pair{RandomValue(rng, -70, 70), RandomValue(rng, -70, 70)}; }},
    {"CloseExponents",
     [](std::mt19937_64& rng) {
       const Value a = RandomValue(rng, -10, 10);
       Value b = RandomValue(rng, 0, 0);
       b.exponent = a.exponent + Between(rng, -3, 3);
       return std::pair{a, b};
     }},
    // 33-bit significands: products have at most 66 bits, so a quarter of them are ties.
    {"ShortSignificandsMakeProductTies",
     [](std::mt19937_64& rng) {
       Value a = RandomValue(rng, -8, 8);
       Value b = RandomValue(rng, -8, 8);
       a.significand &= kAllOnes << 31;
       b.significand &= kAllOnes << 31;
       return std::pair{a, b};
     }},
    // One or two set bits, shifted by 60 to 70 places: exact halves, just over and under.
    {"SparseAddendsMakeSumTies",
     [](std::mt19937_64& rng) {
       const Value a = RandomValue(rng, -4, 4);
       Value b{Coin(rng), kTop, a.exponent - Between(rng, 60, 70)};
       if (Coin(rng)) b.significand |= std::uint64_t{1} << Between(rng, 0, 62);
       return std::pair{a, b};
     }},
    // Significands of all ones: every rounding up carries into a new top bit.
    {"AllOnesCarry",
     [](std::mt19937_64& rng) {
       Value a{Coin(rng), kAllOnes << Between(rng, 0, 3), Between(rng, -5, 5)};
       Value b{Coin(rng), Coin(rng) ? kAllOnes : (kTop | (rng() >> Between(rng, 1, 63))), Between(rng, -70, 5)};
       return std::pair{a, b};
     }},
    // Nearly equal magnitudes: differences cancel most of the bits.
    {"Cancellation",
     [](std::mt19937_64& rng) {
       const Value a = RandomValue(rng, -10, 10);
       Value b = a;
       b.negative = Coin(rng);
       b.significand = a.significand ^ (rng() >> Between(rng, 1, 63));
       b.significand |= kTop;
       if (Coin(rng)) b.exponent -= 1;
       return std::pair{a, b};
     }},
    // Differences of operands exactly 65 exponents apart, where Boost 1.74 needs help.
    {"DifferencesAcross65Exponents",
     [](std::mt19937_64& rng) {
       Value a = RandomValue(rng, -8, 8);
       if (Coin(rng)) a.significand = kTop;
       Value b{!a.negative, Coin(rng) ? kTop : (rng() | kTop), a.exponent - 65};
       return std::pair{a, b};
     }},
    // Small whole numbers and their halves, as the show's coordinates are.
    {"ScreenCoordinates",
     [](std::mt19937_64& rng) {
       const auto coordinate = [&rng]() {
         const Native n =
             Native(Between(rng, -400, 400)) * (Coin(rng) ? Native(1) : Native::FromParts(false, kTop, -1));
         return Of(n);
       };
       return std::pair{coordinate(), coordinate()};
     }},
};
// clang-format on

class RandomOperands : public ::testing::TestWithParam<OperandKind> {};

TEST_P(RandomOperands, EveryOperationGivesTheSameParts) {
  std::mt19937_64 rng(20000101);
  for (int k = 0; k < 50000; ++k) {
    const auto [x, y] = GetParam().make(rng);
    ExpectSameOperations(x, y, GetParam().name);
    if (HasFailure()) return;  // one report per kind is enough
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RandomOperands, ::testing::ValuesIn(kOperandKinds),
                         [](const ::testing::TestParamInfo<OperandKind>& kind) { return kind.param.name; });

// ---------------------------------------------------------------------------
// Chosen operands: ties, carries, borrows and signed zeros.

struct NamedPair {
  const char* name;
  Value x;
  Value y;
};

// clang-format off
const NamedPair kChosenPairs[] = {
    {"OnePlusHalfUnitTieStaysEven", {false, kTop, 0}, {false, kTop, -64}},
    {"OddPlusHalfUnitTieGoesUp", {false, kTop | 1U, 0}, {false, kTop, -64}},
    {"JustAboveATie", {false, kTop, 0}, {false, kTop | 1U, -64}},
    {"JustBelowATie", {false, kTop, 0}, {false, kAllOnes, -65}},
    {"TieCarriesIntoTheNextPower", {false, kAllOnes, 0}, {false, kTop, -64}},
    {"BorrowBelowOne", {false, kTop, 0}, {true, kTop, -65}},
    {"BorrowTieBelowOne", {false, kTop, 0}, {true, kTop, -66}},
    {"FarBelowTheLastBit", {false, kTop, 0}, {true, kTop, -200}},
    {"DifferenceOfOddAndAQuarterUnit", {false, kTop | 1U, 0}, {true, kTop | 0x1234U, -65}},
    {"DifferenceOfAPowerOfTwoAndMoreThanAQuarterUnit", {false, kTop, 0}, {true, kTop | 1U, -65}},
    {"ProductTieStaysEven", {false, kTop | (kTop >> 32), 0}, {false, kTop | (kTop >> 32), 0}},
    {"ProductTieGoesUp", {false, kTop | (kTop >> 32), 0}, {false, kTop | (3 * (kTop >> 32)), 0}},
    {"ProductJustBelowATie", {false, kAllOnes, 0}, {false, kTop | 1U, 0}},
    {"ProductCarries", {false, kAllOnes, 3}, {false, kAllOnes, -2}},
    {"TenTimesTheTenth", {false, 0xA000000000000000ULL, 3}, {false, 0xCCCCCCCCCCCCCCCDULL, -4}},
    {"EqualValuesCancelToPlusZero", {true, 0xC90FDAA22168C235ULL, 1}, {true, 0xC90FDAA22168C235ULL, 1}},
    {"OppositeValuesCancelToPlusZero", {false, 0xC90FDAA22168C235ULL, 1}, {true, 0xC90FDAA22168C235ULL, 1}},
    {"ZeroAndNegativeZero", {false, 0, 0}, {true, 0, 0}},
    {"NegativeZeros", {true, 0, 0}, {true, 0, 0}},
    {"NegativeZeroAndANumber", {true, 0, 0}, {false, 0xB000000000000000ULL, 4}},
    {"ANegativeNumberAndZero", {true, 0xB000000000000000ULL, 4}, {false, 0, 0}},
};
// clang-format on

TEST(ChosenOperands, TiesCarriesBorrowsAndZerosGiveTheSameParts) {
  for (const NamedPair& c : kChosenPairs) {
    Value x = c.x;
    Value y = c.y;
    if (x.significand == 0) x = Of(x.negative ? -Native(0) : Native(0));
    if (y.significand == 0) y = Of(y.negative ? -Native(0) : Native(0));
    ExpectSameOperations(x, y, c.name);
  }
}

TEST(ChosenOperands, ComparisonsAgreeOnEveryPairOfAnOrderedList) {
  std::vector<Value> values;
  for (const Native n : {-Native(320), -Native(1), -Native(0), Native(0), Native(1), Native(8), Native(320)}) {
    values.push_back(Of(n));
  }
  for (const Value& v : std::vector<Value>(values)) {
    if (v.significand == 0) continue;
    values.push_back({v.negative, v.significand + 1, v.exponent});  // one unit above in magnitude
    values.push_back({v.negative, kAllOnes, v.exponent - 1});       // one unit below in magnitude
  }
  for (const Value& x : values) {
    for (const Value& y : values) ExpectSameOperations(x, y, "ordered list");
  }
  // The ends of the range take part in comparisons and sums only: products
  // there leave the range, where the native type has denormals and the
  // software type, like Boost, has none.
  std::vector<Value> extremes = values;
  extremes.push_back({false, kTop, -16382});  // the smallest normal
  extremes.push_back({true, kTop | 1U, -16382});
  extremes.push_back({false, kAllOnes, 16383});  // the largest finite value
  extremes.push_back({true, kAllOnes, 16383});
  for (const Value& x : extremes) {
    for (const Value& y : extremes) {
      const Native a = x.AsNative();
      const Native b = y.AsNative();
      const Soft p = x.AsSoft();
      const Soft q = y.AsSoft();
      const std::string operands = Describe(x) + ", " + Describe(y);
      EXPECT_EQ(a < b, p < q) << operands;
      EXPECT_EQ(a <= b, p <= q) << operands;
      EXPECT_EQ(a == b, p == q) << operands;
      if (std::abs(x.exponent) < 16000 || std::abs(y.exponent) < 16000 || x.exponent != y.exponent) {
        EXPECT_TRUE(SameValue(a + b, p + q)) << operands;
        EXPECT_TRUE(SameValue(a - b, p - q)) << operands;
      }
    }
  }
}

TEST(ChosenOperands, AProductBelowTheRangeIsZeroWithItsSign) {
  const Soft smallest = Soft::FromParts(false, kTop, -16382);
  const Soft half = Soft::FromParts(false, kTop, -1);
  EXPECT_TRUE(SameValue(Native(0), smallest * half));
  EXPECT_TRUE(SameValue(-Native(0), smallest * -half));
  EXPECT_TRUE(SameValue(-Native(0), -smallest * smallest));
}

// ---------------------------------------------------------------------------
// Conversions: whole numbers, parts and truncation.

TEST(Conversions, WholeNumbersConvertExactly) {
  std::vector<std::int32_t> values = {0,
                                      1,
                                      -1,
                                      2,
                                      -2,
                                      3,
                                      7,
                                      100,
                                      131,
                                      147,
                                      199,
                                      320,
                                      420,
                                      -100,
                                      65535,
                                      65536,
                                      std::numeric_limits<std::int32_t>::max(),
                                      std::numeric_limits<std::int32_t>::min()};
  for (int bit = 0; bit < 31; ++bit) {
    const std::int32_t power = std::int32_t{1} << bit;
    for (const std::int32_t v : {power, power - 1, power + 1, -power, -power + 1, -power - 1}) values.push_back(v);
  }
  std::mt19937_64 rng(7);
  for (int k = 0; k < 2000; ++k) values.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(rng())));
  for (const std::int32_t v : values) EXPECT_TRUE(SameValue(Native(v), Soft(v))) << v;
}

TEST(Conversions, FromPartsNormalisesAndDropsWhatLiesBelowTheRange) {
  // clang-format off
  const Value cases[] = {
      {false, 1, 63},                  // 1, unnormalised
      {true, 5, 63},                   // -5, unnormalised
      {false, 0x00000000FFFFFFFFULL, 10},
      {false, kTop, -16382},           // the smallest normal
      {true, kAllOnes, -16382},
      {false, 1, -16382 + 63},         // the smallest normal again, unnormalised
      {false, kTop, -16383},           // below the range: zero
      {true, 1, -16382},               // below the range after normalising: zero
      {true, 0, 12},                   // a zero significand: +0
      {false, kAllOnes, 16383},        // the largest finite value
  };
  // clang-format on
  for (const Value& v : cases) {
    EXPECT_TRUE(SameValue(v.AsNative(), v.AsSoft())) << Describe(v);
  }
}

TEST(Conversions, TruncationCutsTowardZeroNearEveryWholeNumber) {
  std::vector<std::int32_t> wholes = {0,
                                      1,
                                      -1,
                                      2,
                                      -2,
                                      7,
                                      -7,
                                      8,
                                      11,
                                      131,
                                      199,
                                      200,
                                      319,
                                      320,
                                      -100,
                                      1 << 20,
                                      std::numeric_limits<std::int32_t>::max() - 1};
  std::vector<Value> values;
  for (const std::int32_t w : wholes) {
    const Value v = Of(Native(w));
    values.push_back(v);
    if (v.significand == 0) continue;
    values.push_back({v.negative, v.significand + 1, v.exponent});  // just beyond, away from zero
    values.push_back({v.negative, v.significand - 1, v.exponent});  // just inside, toward zero
    if (v.significand == kTop) values.push_back({v.negative, kAllOnes, v.exponent - 1});
  }
  // Halves, the largest and smallest 32-bit values, and a value just below 2^31.
  for (const Native n :
       {Native::FromParts(false, kTop, -1), Native::FromParts(true, kTop, -1), Native::FromParts(false, kAllOnes, -1),
        Native::FromParts(true, kAllOnes, -1), Native::FromParts(false, kTop, -40),
        Native(std::numeric_limits<std::int32_t>::max()), Native(std::numeric_limits<std::int32_t>::min()),
        Native::FromParts(false, kAllOnes, 30), Native::FromParts(true, kAllOnes, 30)}) {
    values.push_back(Of(n));
  }
  std::mt19937_64 rng(11);
  for (int k = 0; k < 20000; ++k) values.push_back(RandomValue(rng, -5, 30));
  for (const Value& v : values) {
    EXPECT_EQ(Trunc(v.AsNative()), Trunc(v.AsSoft())) << Describe(v);
  }
}

// The native cut made by the FPU (FISTTP, where there is one) against the
// same cut read from the bits, also beyond the 32-bit range, where both give
// -2^31, and beyond the 64-bit range of the FPU's own result.
TEST(Conversions, TheFpuCutMatchesTheCutFromTheBits) {
  std::vector<Native> values;
  for (const int exponent : {29, 30, 31, 32, 40, 62, 63, 64, 100, 16383}) {
    for (const std::uint64_t significand : {kTop, kTop + 1, kAllOnes}) {
      values.push_back(Native::FromParts(false, significand, exponent));
      values.push_back(Native::FromParts(true, significand, exponent));
    }
  }
  values.push_back(Native(std::numeric_limits<std::int32_t>::min()) - Native::FromParts(false, kTop, -1));
  values.push_back(Native(std::numeric_limits<std::int32_t>::min()) + Native::FromParts(false, kTop, -1));
  values.push_back(Native(std::numeric_limits<std::int32_t>::max()) + Native::FromParts(false, kTop, -1));
  values.emplace_back(0);
  values.push_back(-Native(0));
  std::mt19937_64 rng(12);
  for (int k = 0; k < 20000; ++k) values.push_back(RandomValue(rng, -70, 70).AsNative());
  for (const Native v : values) {
    EXPECT_EQ(Trunc(v), TruncByBits(v)) << v.ToDouble();
  }
}

// ---------------------------------------------------------------------------
// The show's own expressions.

// The tail parameter t of a comet and of a trail seed: 81 stores of t + 0.1.
std::vector<Real6> TailSteps() {
  std::vector<Real6> steps;
  for (Real6 t = 0; Extended(t) < Extended(8); t = t + constants::kTenth) steps.push_back(t);
  return steps;
}

TEST(ShowExpressions, TheTailParameterAndItsMarksAreTheSame) {
  const std::vector<Real6> steps = TailSteps();
  ASSERT_EQ(steps.size(), 81U);
  std::mt19937_64 rng(81);
  const Soft tenth = Of(constants::kTenth).AsSoft();
  const Soft oneAndAHalf = Of(constants::kOneAndAHalf).AsSoft();
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const Native t = steps[k];
    const Soft ts = Of(t).AsSoft();
    EXPECT_TRUE(SameValue(t + constants::kTenth, ts + tenth)) << "step " << k;
    EXPECT_EQ(Trunc(constants::kOneAndAHalf * t), Trunc(oneAndAHalf * ts)) << "step " << k;
    // Bodies with whole positions and speeds (comets) and with the writers' positions.
    for (int b = 0; b < 40; ++b) {
      const Native x = Native(Between(rng, -160, 480));
      const Native y = Native(Between(rng, -20, 220));
      const Native vx = Native(Between(rng, -19, 19));
      const Native vy = Native(Between(rng, -2, 2));
      const Native mx = x - vx * t;
      const Native my = y - vy * t;
      const Soft sx = Of(x).AsSoft() - Of(vx).AsSoft() * ts;
      const Soft sy = Of(y).AsSoft() - Of(vy).AsSoft() * ts;
      EXPECT_TRUE(SameValue(mx, sx));
      EXPECT_TRUE(SameValue(my + 1, sy + 1));
      EXPECT_TRUE(SameValue(my - 1, sy - 1));
      EXPECT_EQ(Trunc(mx + 1), Trunc(sx + 1));
      EXPECT_EQ(Trunc(my - 1), Trunc(sy - 1));
    }
  }
}

// ---------------------------------------------------------------------------
// Cosine and sine against an independent reference.

namespace mp = boost::multiprecision;
using Big = mp::number<mp::cpp_bin_float<320, mp::digit_base_2, void, int>, mp::et_off>;

Big ToBig(const Value& v) {
  if (v.significand == 0) return Big(0);
  const Big magnitude = mp::ldexp(Big(v.significand), v.exponent - 63);
  return v.negative ? Big(-magnitude) : magnitude;
}

Big Arctangent(const Big& x) {  // for small x
  const Big epsilon = mp::ldexp(Big(1), -330);
  const Big x2 = x * x;
  Big term = x;
  Big sum = 0;
  for (int n = 1; mp::abs(term) > epsilon; n += 2) {
    sum += (n % 4 == 1 ? term : Big(-term)) / n;
    term *= x2;
  }
  return sum;
}

const Big& HalfPi() {  // Machin: pi = 16 atan(1/5) - 4 atan(1/239)
  static const Big halfPi = (16 * Arctangent(Big(1) / 5) - 4 * Arctangent(Big(1) / 239)) / 2;
  return halfPi;
}

enum class Function { kCos, kSin };

// f(x) to about 310 bits: reduction by the nearest multiple of pi/2, then a Taylor series.
Big Reference(Function f, const Value& v) {
  const Big x = ToBig(v);
  const Big quotient = x / HalfPi();
  const Big nearest = mp::floor(quotient + Big(0.5));
  const Big r = x - nearest * HalfPi();
  const long long quadrant = ((nearest.convert_to<long long>() % 4) + 4) % 4;
  const auto series = [&r](bool cosine) {
    const Big epsilon = mp::ldexp(Big(1), -340);
    const Big r2 = r * r;
    Big term = cosine ? Big(1) : r;
    Big sum = 0;
    for (int n = cosine ? 0 : 1; mp::abs(term) > epsilon; n += 2) {
      sum += term;
      term = -term * r2 / ((n + 1) * (n + 2));
    }
    return sum;
  };
  const bool cosine = (f == Function::kCos) == (quadrant % 2 == 0);
  const bool negate = f == Function::kCos ? (quadrant == 1 || quadrant == 2) : (quadrant >= 2);
  const Big y = series(cosine);
  return negate ? Big(-y) : y;
}

// The neighbours of a nonzero value, one unit lower and higher in magnitude.
Big MagnitudeBelow(const Value& v) {
  return v.significand == kTop ? ToBig({false, kAllOnes, v.exponent - 1})
                               : ToBig({false, v.significand - 1, v.exponent});
}
Big MagnitudeAbove(const Value& v) {
  return v.significand == kAllOnes ? ToBig({false, kTop, v.exponent + 1})
                                   : ToBig({false, v.significand + 1, v.exponent});
}

// Whether v is the 64-bit value nearest to y. The reference must decide it
// clearly: y must not lie within 2^-280 of its own size from a midpoint.
::testing::AssertionResult IsNearest(const Value& v, const Big& y) {
  if (v.significand == 0) return ::testing::AssertionFailure() << "a zero result";
  if (v.negative != (y < 0)) return ::testing::AssertionFailure() << "the wrong sign";
  const Big magnitude = mp::abs(y);
  const Big value = ToBig({false, v.significand, v.exponent});
  const Big low = (value + MagnitudeBelow(v)) / 2;
  const Big high = (value + MagnitudeAbove(v)) / 2;
  const Big doubt = mp::ldexp(magnitude, -280);
  if (mp::abs(magnitude - low) < doubt || mp::abs(magnitude - high) < doubt) {
    return ::testing::AssertionFailure() << "the reference is too close to a midpoint to decide";
  }
  if (magnitude > low && magnitude < high) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Describe(v) << " is not the nearest value";
}

// The angles at which the show takes a cosine or a sine.
std::vector<Value> HeadingAngles() {
  // Writers 1-3: 3pi/2 as stored, then + 0.05 per step while writing (126 steps) and departing.
  std::vector<Value> angles;
  Real6 h = constants::kThreeHalfPi;
  for (int step = 0; step < 300; ++step) {
    angles.push_back(Of(h.Value()));
    h = h + constants::kTwentieth;
  }
  return angles;
}

std::vector<Value> PenPathAngles() {
  std::vector<Value> angles;
  Real6 t = constants::kMinusThreeQuarterPi;
  do {
    angles.push_back(Of(t.Value()));
    t = t + constants::kTenth;
  } while (!(Extended(t) >= constants::kHalfPi));
  t = constants::kMinusHalfPi;
  do {
    angles.push_back(Of(t.Value()));
    t = t - constants::kTenth;
  } while (!(Extended(t) <= constants::kMinusPi));
  return angles;
}

std::vector<Value> RandomAngles() {
  std::vector<Value> angles;
  std::mt19937_64 rng(2000);
  angles.reserve(1500);
  for (int k = 0; k < 1500; ++k) angles.push_back(RandomValue(rng, -3, 4));  // |x| < 32
  return angles;
}

// The 64-bit values nearest to k pi/2 and a few units either side, and those
// angles as Real6 stores them: where the function is nearly zero.
std::vector<Value> NearMultiplesOfHalfPi() {
  std::vector<Value> angles;
  for (int k = -12; k <= 12; ++k) {
    if (k == 0) continue;
    const Big target = k * HalfPi();
    const int exponent = mp::ilogb(target);
    const Big scaled = mp::ldexp(mp::abs(target), 63 - exponent);
    const auto significand = mp::round(scaled).convert_to<std::uint64_t>();
    for (int d = -3; d <= 3; ++d) {
      angles.push_back({k < 0, significand + static_cast<std::uint64_t>(static_cast<std::int64_t>(d)), exponent});
    }
    angles.push_back(Of(Real6(angles.back().AsNative()).Value()));
  }
  return angles;
}

std::vector<Value> TinyAngles() {
  std::vector<Value> angles;
  for (int e = -1; e >= -80; --e) {
    angles.push_back({false, kTop, e});
    angles.push_back({true, 0xC90FDAA22168C235ULL, e});
  }
  return angles;
}

struct AngleSet {
  const char* name;
  std::vector<Value> (*make)();
};

// clang-format off
const AngleSet kAngleSets[] = {
    {"ShowHeadings", HeadingAngles},   {"ShowPenPath", PenPathAngles}, {"RandomBelow32", RandomAngles},
    {"NearMultiplesOfHalfPi", NearMultiplesOfHalfPi}, {"Tiny", TinyAngles},
};
// clang-format on

class CosineAndSine : public ::testing::TestWithParam<AngleSet> {};

TEST_P(CosineAndSine, BothTypesGiveTheNearestValue) {
  const std::vector<Value> angles = GetParam().make();
  for (const Value& a : angles) {
    for (const Function f : {Function::kCos, Function::kSin}) {
      const char* name = f == Function::kCos ? "cos" : "sin";
      const Big y = Reference(f, a);
      const Value soft = Of(f == Function::kCos ? Cos(a.AsSoft()) : Sin(a.AsSoft()));
      const Value native = Of(f == Function::kCos ? Cos(a.AsNative()) : Sin(a.AsNative()));
      EXPECT_TRUE(IsNearest(soft, y)) << name << " " << Describe(a);
      EXPECT_TRUE(IsNearest(native, y)) << "native " << name << " " << Describe(a) << " = " << Describe(native);
    }
  }
  RecordProperty("angles", static_cast<int>(angles.size()));
}

INSTANTIATE_TEST_SUITE_P(Angles, CosineAndSine, ::testing::ValuesIn(kAngleSets),
                         [](const ::testing::TestParamInfo<AngleSet>& set) { return set.param.name; });

// The software type remembers results; asked again, in another order and
// after more angles than its table holds, it must give the same values.
TEST(CosineAndSine, RememberedResultsAreTheFreshOnes) {
  std::vector<Value> angles = HeadingAngles();
  const std::vector<Value> random = RandomAngles();
  angles.insert(angles.end(), random.begin(), random.end());
  std::mt19937_64 rng(5);
  for (int k = 0; k < 4000; ++k) angles.push_back(RandomValue(rng, -3, 3));
  std::vector<Value> cosines;
  std::vector<Value> sines;
  cosines.reserve(angles.size());
  sines.reserve(angles.size());
  for (const Value& a : angles) cosines.push_back(Of(Cos(a.AsSoft())));
  for (const Value& a : angles) sines.push_back(Of(Sin(a.AsSoft())));
  for (std::size_t k = angles.size(); k-- > 0;) {
    const Value s = Of(Sin(angles[k].AsSoft()));
    const Value c = Of(Cos(angles[k].AsSoft()));
    EXPECT_TRUE(s.negative == sines[k].negative && s.significand == sines[k].significand &&
                s.exponent == sines[k].exponent)
        << "sin " << Describe(angles[k]);
    EXPECT_TRUE(c.negative == cosines[k].negative && c.significand == cosines[k].significand &&
                c.exponent == cosines[k].exponent)
        << "cos " << Describe(angles[k]);
  }
}

TEST(CosineAndSine, ZeroGivesOneAndZeroWithItsSign) {
  for (const bool negative : {false, true}) {
    const Native zero = negative ? -Native(0) : Native(0);
    const Soft softZero = negative ? -Soft(0) : Soft(0);
    EXPECT_TRUE(SameValue(Cos(zero), Cos(softZero)));
    EXPECT_TRUE(SameValue(Sin(zero), Sin(softZero)));
  }
}

// The show's own expressions on cosines and sines: every position it stores
// and every pixel it truncates from them is the same with either type.
TEST(ShowExpressions, EllipsesNibsAndPenPathAreTheSame) {
  const auto soft = [](Native n) { return Of(n).AsSoft(); };
  const auto native = [](Soft s) { return Of(s).AsNative(); };
  for (const int centre : {250, 200, 150}) {
    for (const Value& a : HeadingAngles()) {
      const Native h = a.AsNative();
      const Soft hs = a.AsSoft();
      // Moving the pen: x := centre + 20 cos h, y := 100 - 50 sin h, stored as Real6.
      const Real6 x = Native(centre) + Native(20) * Cos(h);
      const Real6 y = Native(100) - Native(50) * Sin(h);
      const Real6 xs = native(Soft(centre) + Soft(20) * Cos(hs));
      const Real6 ys = native(Soft(100) - Soft(50) * Sin(hs));
      EXPECT_EQ(x.ToBytes(), xs.ToBytes()) << "x at " << Describe(a);
      EXPECT_EQ(y.ToBytes(), ys.ToBytes()) << "y at " << Describe(a);
      // The rotating nib at that position, and at the writers' whole-number arrival points.
      for (const Real6& px : {x, Real6(centre), Real6(centre + 20)}) {
        for (const Real6& py : {y, Real6(150), Real6(149), Real6(151)}) {
          const Native dx = Native(2) * Cos(h);
          const Native dy = Native(2) * Sin(h);
          const Soft dxs = Soft(2) * Cos(hs);
          const Soft dys = Soft(2) * Sin(hs);
          EXPECT_EQ(Trunc(Native(px) + dx), Trunc(soft(px) + dxs)) << Describe(a);
          EXPECT_EQ(Trunc(Native(py) + dy), Trunc(soft(py) + dys)) << Describe(a);
          EXPECT_EQ(Trunc(Native(py) - dy), Trunc(soft(py) - dys)) << Describe(a);
        }
      }
    }
  }
  const std::vector<Value> penAngles = PenPathAngles();
  for (std::size_t k = 0; k < penAngles.size(); ++k) {
    const Native t = penAngles[k].AsNative();
    const Soft ts = penAngles[k].AsSoft();
    const int centreY = k < 40 ? 30 : 90;
    EXPECT_EQ(Trunc(Native(30) * Cos(t) + 30), Trunc(Soft(30) * Cos(ts) + 30)) << "point " << k + 1;
    EXPECT_EQ(Trunc(Native(30) * Sin(t) + centreY), Trunc(Soft(30) * Sin(ts) + centreY)) << "point " << k + 1;
  }
}

}  // namespace
}  // namespace newyear::testing
