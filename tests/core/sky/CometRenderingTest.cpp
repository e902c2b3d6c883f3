// The comet tail: 81 steps of three marks each, their colors, their places,
// and the clipping plotter they go through.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "SkyTestScene.h"
#include "core/sky/CometRendering.h"

namespace newyear::testing {
namespace {

// numerator * 2^-shift, exact.
Extended Dyadic(std::int64_t numerator, int shift) {
  const bool negative = numerator < 0;
  const auto magnitude = static_cast<std::uint64_t>(negative ? -numerator : numerator);
  return Extended::FromParts(negative, magnitude, 63 - shift);
}

// The color offset floor(1.5 t) of each of the 81 steps.
int OffsetOfStep(int k) {
  const int firstOfBand[] = {0, 7, 14, 20, 27, 34, 41, 47, 54, 61, 67, 74, 81};
  int band = 0;
  while (k >= firstOfBand[band + 1]) ++band;
  return band;
}

// The Random(2) results a tail will draw, from the scene's source as it is now.
std::array<int, kTailSteps> TailDraws(const Scene& s) {
  RandomSource copy = s.random;
  std::array<int, kTailSteps> r{};
  for (int& v : r) v = copy.Random(2);
  return r;
}

int StepColor(const std::array<int, kTailSteps>& r, int k) {
  return (r[static_cast<std::size_t>(k)] == 0 ? 132 : 148) - OffsetOfStep(k);
}

TEST(DrawComet, AWhollyOffScreenCometStillMakesItsEightyOneDraws) {
  struct Case {
    const char* name;
    std::int32_t x, y, vx, vy;
  };
  const Case cases[] = {
      {"FarLeft", -1000, 50, -10, 1},   {"FarRight", 1000, 50, 19, -2},    {"FarAbove", 100, -500, 12, 2},
      {"FarBelow", 100, 700, -12, -1},  {"OnTheRowBelowTheScreen", 150, 200, 0, 0},
      {"LeavingOnTheRight", 500, 100, 10, 0},
  };
  for (const Case& c : cases) {
    BareScene bare;
    Scene& s = *bare.scene;
    DrawComet(s, MakeBody(c.x, c.y, c.vx, c.vy));
    EXPECT_EQ(s.random.Draws(), 81U) << c.name;
    EXPECT_EQ(bare.Touched(), 0) << c.name;
  }
}

TEST(DrawComet, EveryOneOfTheTwoHundredFortyThreeMarksIsPlotted) {
  // Marks three columns apart, on half-pixel places so that no rounding of t
  // moves one: step k lands on (5 + 3k, 100), (6 + 3k, 101) and (6 + 3k, 99).
  BareScene bare;
  Scene& s = *bare.scene;
  for (int k = 0; k < 1000; ++k) s.Random(1);
  const std::array<int, kTailSteps> r = TailDraws(s);
  DrawComet(s, MakeBody(Dyadic(11, 1), Dyadic(201, 1), -30, 0));
  EXPECT_EQ(s.random.Draws(), 1081U);
  EXPECT_EQ(bare.Touched(), 243);
  for (int k = 0; k < kTailSteps; ++k) {
    const int color = StepColor(r, k);
    EXPECT_EQ(bare.At(5 + 3 * k, 100), color) << "step " << k;
    EXPECT_EQ(bare.At(6 + 3 * k, 101), color) << "step " << k;
    EXPECT_EQ(bare.At(6 + 3 * k, 99), color) << "step " << k;
  }
  // The head is black: the first entries of the red and green ramps.
  EXPECT_TRUE(bare.At(5, 100) == 132 || bare.At(5, 100) == 148);
  // Step 7 is the first in a visible color.
  EXPECT_TRUE(bare.At(26, 100) == 131 || bare.At(26, 100) == 147);
}

TEST(DrawComet, MarksOfTheBodyFlyingLeftAndUpFromTwoHundredByHundred) {
  // Take a state of the source in which neighbouring steps draw different ramps,
  // so that each mark can be told from its neighbours' by its color.
  BareScene bare;
  Scene& s = *bare.scene;
  std::array<int, kTailSteps> r{};
  for (int skip = 0;; ++skip) {
    r = TailDraws(s);
    if (r[29] != r[30] && r[49] != r[50] && r[79] != r[80]) break;
    s.Random(1);
  }
  DrawComet(s, MakeBody(200, 100, -15, -2));

  struct Mark {
    const char* what;
    int x, y;
    std::optional<int> step;  // the step whose color shows there; none: nothing is drawn there
  };
  const Mark marks[] = {
      {"step 0 lies on the body", 200, 100, 0},
      {"step 30 at column 244", 244, 106, 30},
      {"its other marks", 245, 107, 30},
      {"", 245, 105, 30},
      {"not column 245", 246, 107, std::nullopt},
      {"step 50 at row 109", 274, 109, 50},
      {"row 110 keeps step 49's mark", 274, 110, 49},
      {"step 50's other marks", 275, 110, 50},
      {"", 275, 108, 50},
      {"step 80 at column 319, row 115", 319, 115, 80},
      {"row 116 keeps step 79's mark", 319, 116, 79},
      {"step 80's marks at column 320 are clipped, not wrapped", 0, 117, std::nullopt},
      {"", 0, 115, std::nullopt},
  };
  for (const Mark& m : marks) {
    if (m.step) {
      EXPECT_EQ(bare.At(m.x, m.y), StepColor(r, *m.step)) << m.what << " (" << m.x << ", " << m.y << ")";
    } else {
      EXPECT_EQ(bare.At(m.x, m.y), kUntouched) << m.what << " (" << m.x << ", " << m.y << ")";
    }
  }
  EXPECT_TRUE(bare.At(200, 100) == 132 || bare.At(200, 100) == 148);
  // The tail runs right from the head, and no clipped mark wraps round to the left edge.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) ASSERT_EQ(bare.At(x, y), kUntouched) << x << ", " << y;
  }
}

struct ClipCase {
  const char* name;
  Extended column;
  Extended row;
  std::optional<std::pair<int, int>> pixel;
};

void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.name; }

class PlotClippedBounds : public ::testing::TestWithParam<ClipCase> {};

TEST_P(PlotClippedBounds, PlotsTheIntegerPartsInsideTheScreenOnly) {
  const ClipCase& c = GetParam();
  BareScene bare;
  Scene& s = *bare.scene;
  PlotClipped(s, c.column, c.row, 123);
  if (c.pixel) {
    EXPECT_EQ(bare.Touched(), 1);
    EXPECT_EQ(bare.At(c.pixel->first, c.pixel->second), 123);
  } else {
    EXPECT_EQ(bare.Touched(), 0);
  }
}

Extended Hundredths(std::int32_t n) { return Extended(n) * constants::kTenth * constants::kTenth; }

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotClippedBounds,
    ::testing::Values(ClipCase{"TopLeftCorner", Extended(0), Extended(0), std::pair{0, 0}},
                      ClipCase{"Column319Point99", Hundredths(31999), Extended(50), std::pair{319, 50}},
                      ClipCase{"Column320", Extended(320), Extended(50), std::nullopt},
                      ClipCase{"ColumnMinusHalf", Dyadic(-1, 1), Extended(50), std::nullopt},
                      ClipCase{"ColumnJustBelowZero", -Hundredths(1), Extended(50), std::nullopt},
                      ClipCase{"Row198Point9", Extended(10), Extended(1989) * constants::kTenth, std::pair{10, 198}},
                      ClipCase{"Row199", Extended(10), Extended(199), std::nullopt},
                      ClipCase{"RowMinusHalf", Extended(10), Dyadic(-1, 1), std::nullopt},
                      ClipCase{"FractionsAreCut", Hundredths(1799), Hundredths(9999), std::pair{17, 99}},
                      ClipCase{"LastPlottablePixel", Hundredths(31999), Hundredths(19899), std::pair{319, 198}},
                      ClipCase{"FarAway", Extended(-1000000000), Extended(1000000000), std::nullopt},
                      ClipCase{"Huge", Extended(2147483647), Extended(3), std::nullopt}),
    [](const ::testing::TestParamInfo<ClipCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace newyear::testing
