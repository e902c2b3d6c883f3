// The seven writers one at a time: flight and arrival, the trail seed, the
// writing steps with their deposits, and the departure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "support/Bodies.h"
#include "support/TestShow.h"
#include "core/writing/Writers.h"

namespace newyear::testing {
namespace {

struct WriterFacts {
  std::int32_t n;
  int flightSteps;
  std::int32_t arrivalX, arrivalY;
  int writingSteps;  // steps that deposit
  // The three entries of the last seed triple, taken with t just below 8.
  Point seedTail[3];
  int departureRise;  // rows moved down per departing step (n - 4)
  bool ellipse;       // walks an ellipse by its heading (set on arrival), not a point list by its color field
  std::uint64_t stepsPerFrame;
};

void PrintTo(const WriterFacts& f, std::ostream* out) { *out << "writer " << f.n; }

// clang-format off
const WriterFacts kWriters[] = {
    {1, 11, 250, 150, 126, {{50, 150}, {51, 151}, {51, 149}}, -3, true, 10},
    {2, 4, 200, 149, 126, {{80, 260}, {81, 261}, {81, 259}}, -2, true, 10},
    {3, 8, 150, 151, 126, {{30, -8}, {31, -7}, {31, -9}}, -1, true, 10},
    {4, 4, 60, 60, 91, {{-99, 219}, {-98, 220}, {-98, 218}}, 0, false, 10},
    {5, 6, 84, 19, 32, {{-27, -12}, {-26, -11}, {-26, -13}}, 1, false, 5},
    {6, 7, 125, 30, 142, {{-34, 69}, {-33, 70}, {-33, 68}}, 2, false, 5},
    {7, 3, 98, 165, 147, {{-13, 284}, {-12, 285}, {-12, 283}}, 3, false, 5},
};
// clang-format on

class EachWriter : public ::testing::TestWithParam<WriterFacts> {
 protected:
  void SetUp() override {
    show_.Start();
    PlaceAtLaunch(*show_.scene, GetParam().n);
  }
  Scene& S() { return *show_.scene; }
  TestShow show_;
};

TEST_P(EachWriter, FliesInAndArrivesAtItsPlace) {
  const WriterFacts& f = GetParam();
  Scene& s = S();
  // Comets past the right bound: a writer's move that went through the comet
  // list would retire one of them.
  s.cometCount = 3;
  for (std::int32_t k = 1; k <= 3; ++k) s.comets[k] = MakeBody(500 + k, 100, 10, 1);
  const Body heading = s.writers[f.n];
  const std::uint64_t draws = s.random.Draws();
  for (int step = 1; step < f.flightSteps; ++step) {
    UpdateWriter(s, f.n);
    ASSERT_FALSE(s.arrived[f.n]) << "arrived early, after " << step << " steps";
    // A flight step only adds the velocity.
    ASSERT_TRUE(Extended(s.writers[f.n].x) == Extended(kLaunchSets[f.n].x + step * kLaunchSets[f.n].vx));
    ASSERT_TRUE(Extended(s.writers[f.n].y) == Extended(kLaunchSets[f.n].y + step * kLaunchSets[f.n].vy));
  }
  UpdateWriter(s, f.n);
  ASSERT_TRUE(s.arrived[f.n]);
  EXPECT_FALSE(s.finished[f.n]);
  EXPECT_EQ(s.random.Draws(), draws) << "flight draws nothing";
  EXPECT_EQ(s.cometCount, 3) << "the comet list is not touched by a writer";
  for (std::int32_t k = 1; k <= 3; ++k) EXPECT_TRUE(SameBody(s.comets[k], MakeBody(500 + k, 100, 10, 1))) << k;
  const Body& w = s.writers[f.n];
  EXPECT_TRUE(Extended(w.x) == Extended(f.arrivalX));
  EXPECT_TRUE(Extended(w.y) == Extended(f.arrivalY));
  EXPECT_TRUE(Extended(w.vx) == Extended(kLaunchSets[f.n].vx)) << "the flight velocity is kept";
  EXPECT_TRUE(Extended(w.vy) == Extended(kLaunchSets[f.n].vy));
  if (f.ellipse) {
    EXPECT_TRUE(Extended(w.heading) == Extended(Real6(constants::kThreeHalfPi)));
    EXPECT_EQ(w.color, 100);
  } else {
    EXPECT_TRUE(Extended(w.heading) == Extended(heading.heading)) << "writers 4-7 keep their heading";
    EXPECT_EQ(w.color, 1);
  }
}

TEST_P(EachWriter, ArrivalSeedsAllEightyOneTriplesOfTheTrail) {
  const WriterFacts& f = GetParam();
  Scene& s = S();
  for (Point& p : s.trails[f.n]) p = Point{-777, -777};
  FlyIn(s, f.n);
  const Trail& trail = s.trails[f.n];
  // Triple 1 is the arrival point itself.
  const auto X = static_cast<std::int16_t>(f.arrivalX);
  const auto Y = static_cast<std::int16_t>(f.arrivalY);
  EXPECT_EQ(trail[1], (Point{X, Y}));
  EXPECT_EQ(trail[2], (Point{static_cast<std::int16_t>(X + 1), static_cast<std::int16_t>(Y + 1)}));
  EXPECT_EQ(trail[3], (Point{static_cast<std::int16_t>(X + 1), static_cast<std::int16_t>(Y - 1)}));
  // Triple 81, almost eight flight steps back: the loop ran 81 times.
  for (int e = 0; e < 3; ++e) EXPECT_EQ(trail[241 + e], f.seedTail[e]) << "entry " << 241 + e;
  // Every entry is seeded, and the triples run back along the flight line.
  for (std::int32_t m = 0; m < 81; ++m) {
    const Point& head = trail[3 * m + 1];
    ASSERT_NE(head.x, -777) << "triple " << m + 1;
    ASSERT_NE(trail[3 * m + 2].x, -777);
    ASSERT_NE(trail[3 * m + 3].x, -777);
    if (m > 0) {
      const Point& previous = trail[3 * m - 2];
      ASSERT_LE(head.x, previous.x) << "triple " << m + 1 << " lies behind the one before";
      ASSERT_LE(std::abs(head.x - previous.x), kLaunchSets[f.n].vx / 10 + 1);
      ASSERT_LE(std::abs(head.y - previous.y), std::abs(kLaunchSets[f.n].vy) / 10 + 1);
    }
  }
}

// Runs writer n from arrival until it has departed, noting what each step did.
struct WritingRun {
  std::vector<TextPixel> deposits;
  int depositingSteps = 0;
  int departingSteps = 0;
  int stepsAfterFinishedWithDeposit = 0;
  std::vector<std::uint64_t> drawsPerStep;
};

WritingRun WriteAndDepart(Scene& s, std::int32_t n, int departureRise) {
  WritingRun run;
  int guard = 0;
  while (!s.departed[n] && ++guard < 2000) {
    const bool finishedBefore = s.finished[n];
    const std::int32_t before = s.textPixelCount;
    const std::uint64_t draws = s.random.Draws();
    const Extended x = s.writers[n].x;
    const Extended y = s.writers[n].y;
    UpdateWriter(s, n);
    run.drawsPerStep.push_back(s.random.Draws() - draws);
    const std::int32_t added = s.textPixelCount - before;
    if (finishedBefore) {
      ++run.departingSteps;
      if (added != 0) ++run.stepsAfterFinishedWithDeposit;
      // Departure: 2 to the right and n - 4 down per step.
      EXPECT_TRUE(Extended(s.writers[n].x) == Extended(Real6(x + Extended(2))));
      EXPECT_TRUE(Extended(s.writers[n].y) == Extended(Real6(y + Extended(departureRise))));
      EXPECT_EQ(s.departed[n], s.writers[n].x > Extended(420));
    } else {
      EXPECT_EQ(added, 3);
      ++run.depositingSteps;
      for (std::int32_t k = before + 1; k <= s.textPixelCount; ++k) run.deposits.push_back(s.textPixels[k]);
    }
  }
  return run;
}

TEST_P(EachWriter, WritesItsFigureThenDepartsPast420) {
  const WriterFacts& f = GetParam();
  Scene& s = S();
  FlyIn(s, f.n);
  s.textPixelCount = 0;
  const WritingRun run = WriteAndDepart(s, f.n, f.departureRise);
  ASSERT_TRUE(s.departed[f.n]);
  EXPECT_EQ(run.depositingSteps, f.writingSteps);
  EXPECT_EQ(static_cast<int>(run.deposits.size()), 3 * f.writingSteps);
  EXPECT_EQ(s.textPixelCount, 3 * f.writingSteps);
  EXPECT_EQ(run.stepsAfterFinishedWithDeposit, 0);
  EXPECT_GT(run.departingSteps, 0);
  // Each writing or departing step draws its 243-entry trail.
  for (const std::uint64_t d : run.drawsPerStep) ASSERT_EQ(d, 243U);
  for (const TextPixel& p : run.deposits) {
    EXPECT_EQ(p.lettering, f.n >= 5);
    EXPECT_GE(p.x, 54);
    EXPECT_LE(p.x, 271);
    EXPECT_GE(p.y, 6);
    EXPECT_LE(p.y, 199);
  }
  // The first step deposits the arrival triple.
  ASSERT_GE(run.deposits.size(), 3U);
  EXPECT_EQ(run.deposits[0].x, f.arrivalX);
  EXPECT_EQ(run.deposits[0].y, f.arrivalY);
  EXPECT_EQ(run.deposits[1].x, f.arrivalX + 1);
  EXPECT_EQ(run.deposits[1].y, f.arrivalY + 1);
  EXPECT_EQ(run.deposits[2].x, f.arrivalX + 1);
  EXPECT_EQ(run.deposits[2].y, f.arrivalY - 1);
  // The departure ends at the first x past 420.
  EXPECT_TRUE(s.writers[f.n].x > Extended(420));
  EXPECT_TRUE(s.writers[f.n].x <= Extended(422));
}

INSTANTIATE_TEST_SUITE_P(Writers, EachWriter, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<WriterFacts>& p) {
                           return "Writer" + std::to_string(p.param.n);
                         });

TEST(Writer1, FirstRecordedNibTurnsWithTheArrivalHeading) {
  TestShow show;
  show.Start();
  Scene& s = *show.scene;
  PlaceAtLaunch(s, 1);
  ASSERT_EQ(FlyIn(s, 1), 11);
  UpdateWriter(s, 1);
  // cos of 3pi/2 as stored is a tiny negative number, so x + 2 cos h truncates to 249.
  EXPECT_EQ(s.trails[1][1], (Point{250, 150}));
  EXPECT_EQ(s.trails[1][2], (Point{249, 148}));
  EXPECT_EQ(s.trails[1][3], (Point{249, 152}));
  // The seed moved back by one triple.
  EXPECT_EQ(s.trails[1][4], (Point{250, 150}));
  EXPECT_EQ(s.trails[1][5], (Point{251, 151}));
  EXPECT_EQ(s.trails[1][6], (Point{251, 149}));
  // The second step deposits that nib.
  s.textPixelCount = 0;
  UpdateWriter(s, 1);
  ASSERT_EQ(s.textPixelCount, 3);
  EXPECT_EQ(s.textPixels[1].x, 250);
  EXPECT_EQ(s.textPixels[1].y, 150);
  EXPECT_EQ(s.textPixels[2].x, 249);
  EXPECT_EQ(s.textPixels[2].y, 148);
  EXPECT_EQ(s.textPixels[3].x, 249);
  EXPECT_EQ(s.textPixels[3].y, 152);
}

TEST(Writer1, EllipseEndsInItsHundredTwentySixthStepAndTheNibKeepsTurning) {
  TestShow show;
  show.Start();
  Scene& s = *show.scene;
  PlaceAtLaunch(s, 1);
  FlyIn(s, 1);
  for (int step = 1; step <= 125; ++step) {
    UpdateWriter(s, 1);
    ASSERT_FALSE(s.finished[1]) << "step " << step;
  }
  UpdateWriter(s, 1);
  EXPECT_TRUE(s.finished[1]);
  EXPECT_TRUE(Extended(s.writers[1].heading) >= constants::kSevenHalfPi);
  // Departing, the heading still grows by the twentieth and the nib follows it.
  const Extended before = s.writers[1].heading;
  UpdateWriter(s, 1);
  EXPECT_TRUE(Extended(s.writers[1].heading) == Extended(Real6(before + constants::kTwentieth)));
}

TEST(Writer4To7, PenIndexWalksThePointListFromOne) {
  struct Case {
    std::int32_t n;
    std::int32_t glyph;  // 0: the pen path
    std::int32_t offsetX, offsetY;
  };
  const Case cases[] = {{4, 0, 55, 50}, {5, 1, 50, -10}, {6, 2, 50, -10}, {7, 3, 75, 50}};
  for (const Case& c : cases) {
    TestShow show;
    show.Start();
    Scene& s = *show.scene;
    PlaceAtLaunch(s, c.n);
    FlyIn(s, c.n);
    const std::int32_t length = c.glyph == 0 ? s.penPathCount : s.glyphLengths[c.glyph];
    for (std::int32_t p = 1; p <= length; ++p) {
      ASSERT_EQ(s.writers[c.n].color, p) << "writer " << c.n;
      UpdateWriter(s, c.n);
      const Point& point = c.glyph == 0 ? s.penPath[p] : s.glyphs[c.glyph][p];
      ASSERT_TRUE(Extended(s.writers[c.n].x) == Extended(point.x + c.offsetX)) << "writer " << c.n << " point " << p;
      ASSERT_TRUE(Extended(s.writers[c.n].y) == Extended(point.y + c.offsetY)) << "writer " << c.n << " point " << p;
      ASSERT_EQ(s.finished[c.n], p == length) << "writer " << c.n << " point " << p;
    }
  }
}

TEST(StepWriters, CallsPerFrameDependOnPhaseAndWriter) {
  // Arrived writers 1-4 take ten steps a frame, 5-7 five, writers in flight one.
  for (const WriterFacts& f : kWriters) {
    const std::int32_t n = f.n;
    TestShow show;
    show.Start();
    Scene& s = *show.scene;
    PlaceAtLaunch(s, n);
    s.writerCount = n;
    for (std::int32_t k = 1; k < n; ++k) {
      s.arrived[k] = s.finished[k] = s.departed[k] = true;  // gone: skipped
    }
    const std::uint64_t before = s.random.Draws();
    StepWriters(s);
    EXPECT_EQ(s.random.Draws(), before) << "a flight step draws nothing";
    FlyIn(s, n);
    const std::uint64_t writing = s.random.Draws();
    StepWriters(s);
    EXPECT_EQ(s.random.Draws() - writing, 243U * f.stepsPerFrame) << "writer " << n;
    EXPECT_EQ(static_cast<std::uint64_t>(s.textPixelCount), 3U * f.stepsPerFrame) << "writer " << n;
  }
}

TEST(StepWriters, NothingWithoutWriters) {
  TestShow show;
  show.Start();
  Scene& s = *show.scene;
  const std::uint64_t before = s.random.Draws();
  StepWriters(s);
  EXPECT_EQ(s.random.Draws(), before);
  EXPECT_EQ(s.textPixelCount, 0);
  for (std::int32_t n = 1; n <= 7; ++n) EXPECT_TRUE(Extended(s.writers[n].x) == Extended(0));
}

TEST(DrawWriterInFlight, DrawsAWriterAsACometOnlyUntilItArrives) {
  TestShow show;
  show.Start();
  Scene& s = *show.scene;
  PlaceAtLaunch(s, 3);
  std::uint64_t before = s.random.Draws();
  DrawWriterInFlight(s, 3);
  EXPECT_EQ(s.random.Draws() - before, 81U);
  FlyIn(s, 3);
  before = s.random.Draws();
  DrawWriterInFlight(s, 3);
  EXPECT_EQ(s.random.Draws(), before);
}

TEST(Cycle, AllTextPixelsOfACycle) {
  // All seven writers in a real show: 2,370 pixels per cycle, all on the screen.
  TestShow show;
  show.Start();
  show.RunUntil(234);
  const Scene& s = *show.scene;
  ASSERT_EQ(s.textPixelCount, 2370);
  int counts[2] = {0, 0};
  int minX = 1000, maxX = -1000, minY = 1000, maxY = -1000;
  for (std::int32_t k = 1; k <= s.textPixelCount; ++k) {
    const TextPixel& p = s.textPixels[k];
    ++counts[p.lettering ? 1 : 0];
    minX = std::min<int>(minX, p.x);
    maxX = std::max<int>(maxX, p.x);
    minY = std::min<int>(minY, p.y);
    maxY = std::max<int>(maxY, p.y);
  }
  EXPECT_EQ(counts[0], 378 * 3 + 273);
  EXPECT_EQ(counts[1], 96 + 426 + 441);
  EXPECT_EQ(minX, 54);
  EXPECT_EQ(maxX, 271);
  EXPECT_EQ(minY, 6);
  EXPECT_EQ(maxY, 199);
}

}  // namespace
}  // namespace newyear::testing
