// The comet tail: 81 steps of three marks each, their colors, their places,
// and the clipping plotter they go through.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/sky/CometRendering.h"
#include "support/BareScene.h"
#include "support/Bodies.h"
#include "support/NumberTestValues.h"

namespace newyear::testing {
namespace {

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
  // clang-format off
  const Case cases[] = {
      {"FarLeft", -1000, 50, -10, 1},   {"FarRight", 1000, 50, 19, -2},    {"FarAbove", 100, -500, 12, 2},
      {"FarBelow", 100, 700, -12, -1},  {"OnTheRowBelowTheScreen", 150, 200, 0, 0},
      {"LeavingOnTheRight", 500, 100, 10, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    BareScene bare;
    Scene& s = *bare.scene;
    DrawComet(s.random, s.backBuffer, MakeBody(c.x, c.y, c.vx, c.vy));
    EXPECT_EQ(s.random.Draws(), 81U) << c.name;
    EXPECT_EQ(bare.Touched(), 0) << c.name;
  }
}

TEST(DrawComet, EveryOneOfTheTwoHundredFortyThreeMarksIsPlotted) {
  // Marks three columns apart, on half-pixel places so that no rounding of t
  // moves one: step k lands on (5 + 3k, 100), (6 + 3k, 101) and (6 + 3k, 99).
  BareScene bare;
  Scene& s = *bare.scene;
  for (int k = 0; k < 1000; ++k) s.random.Random(1);
  const std::array<int, kTailSteps> r = TailDraws(s);
  DrawComet(s.random, s.backBuffer, MakeBody(Dyadic(11, 1), Dyadic(201, 1), -30, 0));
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
    s.random.Random(1);
  }
  DrawComet(s.random, s.backBuffer, MakeBody(200, 100, -15, -2));

  struct Mark {
    const char* what;
    int x, y;
    std::optional<int> step;  // the step whose color shows there; none: nothing is drawn there
  };
  // clang-format off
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
  // clang-format on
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

// The clipped plot and the comet as their rules read, with nothing worked out
// ahead: each coordinate stored as a Real6, tested against the screen and cut,
// and the step position accumulated in a Real6. The fast code must draw the
// same pixels and leave the random source in the same state.
void PlainPlotClipped(std::vector<std::uint8_t>& frame, Real6 column, Real6 row, std::uint8_t color) {
  if (!(Extended(column) >= Extended(0))) return;
  if (!(Extended(column) < Extended(320))) return;
  if (!(Extended(row) >= Extended(0))) return;
  if (!(Extended(row) < Extended(199))) return;
  frame[static_cast<std::size_t>(Trunc(column) + 320 * Trunc(row))] = color;
}

void PlainDrawComet(std::vector<std::uint8_t>& frame, RandomSource& random, const Body& body) {
  Real6 t = 0;
  while (Extended(t) < Extended(8)) {
    const std::uint16_t r = random.Random(2);
    const auto c = static_cast<std::uint8_t>((r == 0 ? 131 : 147) - Trunc(constants::kOneAndAHalf * t) + 1);
    PlainPlotClipped(frame, body.x - body.vx * t, body.y - body.vy * t, c);
    PlainPlotClipped(frame, (body.x - body.vx * t) + 1, (body.y - body.vy * t) + 1, c);
    PlainPlotClipped(frame, (body.x - body.vx * t) + 1, (body.y - body.vy * t) - 1, c);
    t = t + constants::kTenth;
  }
}

// The same comet with its marks cut without the store, to show that a set of
// bodies reaches the places where the store decides the pixel.
void UnstoredDrawComet(std::vector<std::uint8_t>& frame, RandomSource& random, const Body& body) {
  auto plot = [&frame](Extended column, Extended row, std::uint8_t color) {
    if (column >= Extended(0) && column < Extended(320) && row >= Extended(0) && row < Extended(199)) {
      frame[static_cast<std::size_t>(Trunc(column) + 320 * Trunc(row))] = color;
    }
  };
  Real6 t = 0;
  while (Extended(t) < Extended(8)) {
    const std::uint16_t r = random.Random(2);
    const auto c = static_cast<std::uint8_t>((r == 0 ? 131 : 147) - Trunc(constants::kOneAndAHalf * t) + 1);
    plot(body.x - body.vx * t, body.y - body.vy * t, c);
    plot((body.x - body.vx * t) + 1, (body.y - body.vy * t) + 1, c);
    plot((body.x - body.vx * t) + 1, (body.y - body.vy * t) - 1, c);
    t = t + constants::kTenth;
  }
}

// Bodies whose marks come within a store's rounding of a screen edge: for a
// chosen step k and mark, the head is placed so that the mark lands on the
// edge up to the rounding of the head itself, then nudged by a few
// quarter-units either way.
std::vector<Body> BodiesAtTheEdges() {
  std::vector<Real6> steps;
  for (Real6 t = 0; Extended(t) < Extended(8); t = t + constants::kTenth) steps.push_back(t);
  const Extended nudge = Dyadic(1, 33);  // a quarter of a stored unit at the screen's right edge
  std::vector<Body> bodies;
  for (const std::size_t k : {1U, 7U, 13U, 23U, 40U, 59U, 60U, 80U}) {
    const Extended t = steps[k];
    for (const Extended v : {Extended(-1), Extended(3), Extended(-17), Dyadic(-277, 4), Dyadic(19, 3)}) {
      for (const std::int32_t nudges : {-3, -2, -1, 0, 1, 2, 3}) {
        const Extended shift = Extended(nudges) * nudge;
        // Columns: the first mark at 0 or 320, the other two at 0 or 320.
        for (const std::int32_t edge : {0, 320, -1, 319}) {
          bodies.push_back(MakeBody(Extended(edge) + v * t + shift, Extended(100), v, Extended(1)));
        }
        // Rows: the first mark at 0 or 199, the one below at 199, the one above at 0.
        for (const std::int32_t edge : {0, 199, 198, 1}) {
          bodies.push_back(MakeBody(Extended(160), Extended(edge) + v * t + shift, Extended(2), v));
        }
      }
    }
  }
  // Heads on the edges and still or nearly still bodies, zeros of either sign, tiny values.
  const Extended places[] = {Extended(0),
                             -Extended(0),
                             Extended(-1),
                             Extended(319),
                             Extended(320),
                             Extended(198),
                             Extended(199),
                             Dyadic(-1, 1),
                             Make(false, kTopBit, -140),
                             Make(true, kTopBit, -140),
                             Make(false, ~std::uint64_t{0}, 8),
                             Make(false, ~std::uint64_t{0}, 7)};
  const Extended speeds[] = {Extended(0),    -Extended(0),      Make(false, kTopBit, -140),
                             Dyadic(-1, 20), constants::kTenth, Extended(-19)};
  for (const Extended x : places) {
    for (const Extended y : places) {
      for (const Extended v : speeds) bodies.push_back(MakeBody(x, y, v, -v));
    }
  }
  return bodies;
}

// Bodies anywhere around the screen with fractional places and speeds.
std::vector<Body> RandomBodies(int count) {
  RandomSource source;
  auto real = [&source](std::int32_t low, std::int32_t high) {
    // A whole part from the range plus a fraction of 40 random bits.
    const std::int64_t fraction =
        (std::int64_t{source.Random(65535)} << 24) | (std::int64_t{source.Random(65535)} << 8) | source.Random(256);
    return Extended(low + static_cast<std::int32_t>(source.Random(static_cast<std::uint16_t>(high - low)))) +
           Dyadic(fraction, 40);
  };
  std::vector<Body> bodies;
  bodies.reserve(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    bodies.push_back(MakeBody(real(-200, 520), real(-100, 300), real(-25, 25), real(-25, 25)));
  }
  return bodies;
}

TEST(DrawComet, DrawsWhatThePlainRulesDrawAtTheEdges) {
  int decidedByTheStore = 0;
  for (const Body& body : BodiesAtTheEdges()) {
    BareScene bare;
    Scene& s = *bare.scene;
    std::vector<std::uint8_t> plain(kFrameBytes, kUntouched);
    std::vector<std::uint8_t> unstored(kFrameBytes, kUntouched);
    RandomSource plainRandom = s.random;
    RandomSource unstoredRandom = s.random;
    DrawComet(s.random, s.backBuffer, body);
    PlainDrawComet(plain, plainRandom, body);
    UnstoredDrawComet(unstored, unstoredRandom, body);
    ASSERT_EQ(bare.frame, plain) << "body at " << ::testing::PrintToString(Extended(body.x)) << ", "
                                 << ::testing::PrintToString(Extended(body.y)) << " moving "
                                 << ::testing::PrintToString(Extended(body.vx)) << ", "
                                 << ::testing::PrintToString(Extended(body.vy));
    ASSERT_EQ(s.random.State(), plainRandom.State());
    if (unstored != plain) ++decidedByTheStore;
  }
  EXPECT_GT(decidedByTheStore, 10) << "too few bodies reach a place where the store decides";
}

TEST(DrawComet, DrawsWhatThePlainRulesDrawForRandomBodies) {
  BareScene bare;
  Scene& s = *bare.scene;
  std::vector<std::uint8_t> plain(kFrameBytes, kUntouched);
  RandomSource plainRandom;
  int n = 0;
  for (const Body& body : RandomBodies(3000)) {
    DrawComet(s.random, s.backBuffer, body);
    PlainDrawComet(plain, plainRandom, body);
    ASSERT_EQ(bare.frame, plain) << "after body " << n;
    ++n;
  }
  EXPECT_EQ(s.random.State(), plainRandom.State());
  EXPECT_GT(bare.Touched(), 20000);
}

// Whole-numbered bodies take the integer path: every comet and every writer
// in flight is one. Places and speeds over the screen and beyond, up to the
// largest the integer path takes and just past it (which go the extended way).
TEST(DrawComet, DrawsWhatThePlainRulesDrawForWholeNumberedBodies) {
  RandomSource source;
  auto whole = [&source](std::int32_t low, std::int32_t high) {
    return Extended(low + static_cast<std::int32_t>(source.Random(static_cast<std::uint16_t>(high - low + 1))));
  };
  std::vector<Body> bodies;
  bodies.reserve(20100);
  for (int n = 0; n < 20000; ++n) {
    bodies.push_back(MakeBody(whole(-200, 520), whole(-100, 300), whole(-25, 25), whole(-25, 25)));
  }
  const std::int32_t farPlaces[] = {(1 << 18) - 1, 1 << 18, -(1 << 18) + 1, -(1 << 18)};
  const std::int32_t fastSpeeds[] = {(1 << 10) - 1, 1 << 10, -(1 << 10) + 1, -(1 << 10), 40000};
  for (const std::int32_t p : farPlaces) {
    for (const std::int32_t v : fastSpeeds) {
      bodies.push_back(MakeBody(Extended(p), Extended(100), Extended(v), Extended(1)));
      bodies.push_back(MakeBody(Extended(160), Extended(p), Extended(1), Extended(v)));
      bodies.push_back(MakeBody(Extended(p - v * 4), Extended(100), Extended(v), Extended(-1)));
    }
  }
  BareScene bare;
  Scene& s = *bare.scene;
  std::vector<std::uint8_t> plain(kFrameBytes, kUntouched);
  RandomSource plainRandom;
  int n = 0;
  for (const Body& body : bodies) {
    DrawComet(s.random, s.backBuffer, body);
    PlainDrawComet(plain, plainRandom, body);
    ASSERT_EQ(bare.frame, plain) << "after whole body " << n << " at " << ::testing::PrintToString(Extended(body.x))
                                 << ", " << ::testing::PrintToString(Extended(body.y));
    ++n;
  }
  EXPECT_EQ(s.random.State(), plainRandom.State());
  EXPECT_EQ(s.random.Draws(), plainRandom.Draws());
  EXPECT_GT(bare.Touched(), 40000);
}

TEST(PlotClipped, PlotsWhatThePlainRuleDrawsNearTheEdges) {
  // Every pairing of coordinates next to the edges, through both plotters.
  std::vector<Extended> coordinates;
  const std::int64_t half = std::int64_t{1} << 23;  // the first bit a store drops, in lowest-bit units
  for (const std::int32_t whole : {-1, 0, 1, 197, 198, 199, 200, 318, 319, 320, 321}) {
    const int exponent = whole == 0 ? 0 : Extended(whole).ToParts().exponent;
    for (const std::int64_t m : {std::int64_t{0}, std::int64_t{1}, half - 1, half, half + 1, 2 * half}) {
      for (const std::int64_t sign : {1, -1}) coordinates.push_back(Extended(whole) + Dyadic(sign * m, 63 - exponent));
    }
  }
  coordinates.push_back(-Extended(0));
  coordinates.push_back(Make(true, kTopBit, -140));
  coordinates.push_back(Make(false, kTopBit, -140));
  for (const Extended column : coordinates) {
    for (const Extended row : coordinates) {
      BareScene bare;
      std::vector<std::uint8_t> plain(kFrameBytes, kUntouched);
      PlotClipped(*bare.scene, column, row, 77);
      PlainPlotClipped(plain, column, row, 77);
      ASSERT_EQ(bare.frame, plain) << ::testing::PrintToString(column) << ", " << ::testing::PrintToString(row);
    }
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
