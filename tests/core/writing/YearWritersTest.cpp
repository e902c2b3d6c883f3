// The four digit writers of other years, one at a time on a started show:
// each arrives where its figure begins, writes its year's digit where the
// year's spacing puts it, leaves three text pixels per point of the figure
// and nothing off it, and finishes and departs as the defined writers do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "WriterTestSupport.h"
#include "core/writing/DigitFigures.h"
#include "core/writing/WriterTable.h"
#include "core/writing/Writing.h"
#include "core/writing/Year.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

using Pixel = std::pair<int, int>;

// Picks the rows with a nonzero yearPlace. The result follows the writers' numbers, not the places
// of the digits.
std::vector<std::int32_t> DigitWriters() {
  std::vector<std::int32_t> writers;
  for (std::int32_t n = 1; n <= kWriterCount; ++n) {
    if (WriterRowOf(n).yearPlace != 0) writers.push_back(n);
  }
  return writers;
}

DigitCell CellOf(const WriterRow& row) {
  return row.figure.kind == FigureKind::kEllipse ? DigitCell::kNarrow : DigitCell::kWide;
}

std::int32_t DigitOf(std::int32_t year, const WriterRow& row) {
  return YearDigits(year)[static_cast<std::size_t>(row.yearPlace - 1)];
}

// The left edge of writer n's cell on the screen in this scene.
int CellLeft(const Scene& s, std::int32_t n) {
  const WriterRow& row = WriterRowOf(n);
  return CellCorner(row.figure).x + s.digitShifts[row.yearPlace];
}

// What one writer leaves when it is flown in and stepped until it is gone on
// a started show of `year`, and where its pen went while it wrote.
struct Written {
  std::unique_ptr<TestShow> show = std::make_unique<TestShow>();
  Point arrival{};
  std::set<Pixel> pixels;
  std::vector<Pixel> pen;  // the pen's places after each move along the figure
  std::int32_t steps = 0;
};

Written Write(std::int32_t year, std::int32_t n) {
  Written w;
  w.show->Start(year);
  Scene& s = *w.show->scene;
  PlaceAtLaunch(s, n);
  FlyIn(s, n);
  w.arrival = Point{static_cast<std::int16_t>(Trunc(s.writers[n].x)), static_cast<std::int16_t>(Trunc(s.writers[n].y))};
  while (s.arrived[n] && !s.departed[n] && w.steps < 2000) {
    const bool writing = !s.finished[n];
    UpdateWriter(s, n);
    ++w.steps;
    if (writing) w.pen.emplace_back(Trunc(s.writers[n].x), Trunc(s.writers[n].y));
  }
  for (std::int32_t k = 1; k <= s.textPixelCount; ++k) w.pixels.insert({s.textPixels[k].x, s.textPixels[k].y});
  return w;
}

class EachYear : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(EachYear, EachDigitWriterWritesItsDigitWhereTheSpacingPutsItThenDeparts) {
  const std::int32_t year = GetParam();
  for (const std::int32_t n : DigitWriters()) {
    const WriterRow& row = WriterRowOf(n);
    const std::int32_t digit = DigitOf(year, row);
    SCOPED_TRACE("year " + std::to_string(year) + ", writer " + std::to_string(n) + ", digit " + std::to_string(digit));
    Written w = Write(year, n);
    const Scene& s = *w.show->scene;
    const WriterFigure written = FigureOf(s, n);
    const bool ownDigit = digit == DigitOf(kDefinedYear, row);
    // The writer's own figure where the year has 2000's digit, and only there.
    EXPECT_EQ(written.figure.kind == row.figure.kind && written.figure.list == row.figure.list, ownDigit);
    EXPECT_EQ(written.nib, written.figure.kind == FigureKind::kEllipse ? Nib::kRotating : Nib::kDiagonal);
    ASSERT_TRUE(s.departed[n]) << "the writer never departed";
    ASSERT_TRUE(s.finished[n]);
    EXPECT_EQ(s.textPixelCount, 3 * FigureSteps(s, n));
    for (std::int32_t k = 1; k <= s.textPixelCount; ++k) EXPECT_FALSE(s.textPixels[k].lettering);

    // Its pixels take exactly the columns the spacing reckoned with, and the
    // rows from one above the top row to one or two below the base line.
    const InkColumns ink = FigureInk(BuildDigitFigure(digit, CellOf(row)), CellOf(row));
    int left = 1000, right = -1000, top = 1000, bottom = -1000;
    for (const Pixel& p : w.pixels) {
      left = std::min(left, p.first);
      right = std::max(right, p.first);
      top = std::min(top, p.second);
      bottom = std::max(bottom, p.second);
    }
    EXPECT_EQ(left, CellLeft(s, n) + ink.left);
    EXPECT_EQ(right, CellLeft(s, n) + ink.right);
    EXPECT_GE(top, 48);
    EXPECT_LE(top, 49);
    EXPECT_GE(bottom, 150);
    // Writer 3 of 2000 keeps the row it flies in on, one below the figure's.
    EXPECT_LE(bottom, year == kDefinedYear && n == 3 ? 153 : 152);

    // The pen's places are left behind, all but the last two of the figure.
    if (written.figure.kind == FigureKind::kPointList) {
      ASSERT_EQ(static_cast<std::int32_t>(w.pen.size()), FigureSteps(s, n));
      for (std::size_t k = 0; k + 2 < w.pen.size(); ++k) {
        EXPECT_EQ(w.pixels.count(w.pen[k]), 1U)
            << "pen place " << k + 1 << " at " << w.pen[k].first << "," << w.pen[k].second;
      }
    }
  }
}

TEST_P(EachYear, EveryDigitWriterArrivesWhereItsFigureBeginsAndLeavesNothingOffIt) {
  const std::int32_t year = GetParam();
  if (year == kDefinedYear) GTEST_SKIP() << "2000's writers arrive at the show's own arrival points";
  for (const std::int32_t n : DigitWriters()) {
    SCOPED_TRACE("year " + std::to_string(year) + ", writer " + std::to_string(n));
    Written w = Write(year, n);
    const Scene& s = *w.show->scene;
    EXPECT_EQ(w.arrival, FigureStart(s, n));
    ASSERT_FALSE(w.pen.empty());
    EXPECT_EQ(w.pen.front(), Pixel(w.arrival.x, w.arrival.y)) << "the pen's first place is where it arrived";
    // Every pixel lies within the nib's reach of a place the pen passed
    // through while writing: no mark of the arrival, or of anything else,
    // stands apart from the figure.
    const int reach = FigureOf(s, n).nib == Nib::kRotating ? 2 : 1;
    for (const Pixel& p : w.pixels) {
      const bool near = std::any_of(w.pen.begin(), w.pen.end(), [&](const Pixel& q) {
        return std::abs(p.first - q.first) <= reach && std::abs(p.second - q.second) <= reach;
      });
      EXPECT_TRUE(near) << "pixel " << p.first << "," << p.second << " off the figure";
    }
  }
}

TEST_P(EachYear, DigitPathsAreStepsOfOneToFivePixelsInsideTheirCells) {
  const std::int32_t year = GetParam();
  TestShow show;
  show.Start(year);
  const Scene& s = *show.scene;
  for (const std::int32_t n : DigitWriters()) {
    const WriterRow& row = WriterRowOf(n);
    const std::int32_t place = row.yearPlace;
    if (s.digitPathCounts[place] == 0) continue;
    const WriterFigure written = FigureOf(s, n);
    ASSERT_EQ(written.figure.kind, FigureKind::kPointList);
    EXPECT_EQ(written.figure.offsetX, CellLeft(s, n));
    const int width = CellOf(row) == DigitCell::kWide ? kWideCellWidth : kNarrowCellWidth;
    const DigitPath& path = s.digitPaths[place];
    for (std::int32_t k = 1; k <= s.digitPathCounts[place]; ++k) {
      const int x = path[k].x + written.figure.offsetX;
      const int y = path[k].y + written.figure.offsetY;
      EXPECT_GE(x, CellLeft(s, n)) << "writer " << n << " point " << k;
      EXPECT_LE(x, CellLeft(s, n) + width - 1) << "writer " << n << " point " << k;
      EXPECT_GE(y, 50) << "writer " << n << " point " << k;
      EXPECT_LE(y, 150) << "writer " << n << " point " << k;
      if (k == 1) continue;
      const double step = std::hypot(path[k].x - path[k - 1].x, path[k].y - path[k - 1].y);
      EXPECT_GE(step, 1.0) << "writer " << n << " point " << k;
      EXPECT_LE(step, 5.0) << "writer " << n << " point " << k;
    }
  }
}

TEST_P(EachYear, ACycleDepositsWithinTheCapacity) {
  TestShow show;
  show.Start(GetParam());
  EXPECT_LE(CycleTextPixels(*show.scene), kTextPixelCapacity);
}

INSTANTIATE_TEST_SUITE_P(Years, EachYear,
                         ::testing::Values(2000, 1999, 2027, 2026, 1970, 1111, 2100, 1234, 5678, 9012, 9999, 4444, 8888,
                                           6060, 3000, 7777),
                         [](const ::testing::TestParamInfo<std::int32_t>& p) { return std::to_string(p.param); });

// The spacing of every year, worked out from the figures' columns: the same
// room between all neighbours, the group centred where 2000's stands, every
// figure on the screen.
TEST(YearWriters, EveryYearsFiguresStandEvenlySpacedAndCentredOn2000s) {
  auto scene = std::make_unique<Scene>();
  // Where 2000's number reaches: its 2 from the left, its last 0 to the right.
  const std::vector<std::int32_t> writers = DigitWriters();
  const WriterRow& first = WriterRowOf(4);
  const WriterRow& last = WriterRowOf(1);
  ASSERT_EQ(first.yearPlace, 1);
  ASSERT_EQ(last.yearPlace, kYearDigits);
  const int definedLeft =
      CellCorner(first.figure).x + FigureInk(BuildDigitFigure(2, DigitCell::kWide), DigitCell::kWide).left;
  const int definedRight =
      CellCorner(last.figure).x + FigureInk(BuildDigitFigure(0, DigitCell::kNarrow), DigitCell::kNarrow).right;
  // The figures' columns, built once: the layout only adds them up.
  InkColumns inks[2][10];
  for (std::int32_t digit = 0; digit <= 9; ++digit) {
    inks[0][digit] = FigureInk(BuildDigitFigure(digit, DigitCell::kWide), DigitCell::kWide);
    inks[1][digit] = FigureInk(BuildDigitFigure(digit, DigitCell::kNarrow), DigitCell::kNarrow);
  }
  for (std::int32_t year = kFirstYear; year <= kLastYear; year += 37) {
    BuildDigitPaths(*scene, year);
    SCOPED_TRACE("year " + std::to_string(year));
    EXPECT_TRUE(scene->digitsArriveAtTheirStart);
    std::vector<std::pair<int, int>> columns(kYearDigits);  // by place
    for (const std::int32_t n : writers) {
      const WriterRow& row = WriterRowOf(n);
      const InkColumns& ink = inks[CellOf(row) == DigitCell::kWide ? 0 : 1][DigitOf(year, row)];
      const int cellLeft = CellCorner(row.figure).x + scene->digitShifts[row.yearPlace];
      columns[static_cast<std::size_t>(row.yearPlace - 1)] = {cellLeft + ink.left, cellLeft + ink.right};
    }
    for (std::size_t k = 1; k < columns.size(); ++k) {
      EXPECT_EQ(columns[k].first - columns[k - 1].second, kDigitGap) << "between places " << k << " and " << k + 1;
    }
    EXPECT_GE(columns.front().first, 0);
    EXPECT_LE(columns.back().second, kScreenWidth - 1);
    const int twiceCentre = columns.front().first + columns.back().second;
    EXPECT_LE(std::abs(twiceCentre - (definedLeft + definedRight)), 1);
  }
}

TEST(YearWriters, TheGreetingOf2000UsesNoDigitPathMovesNothingAndDeposits2370Pixels) {
  TestShow show;
  show.Start();
  const Scene& s = *show.scene;
  for (std::int32_t place = 1; place <= kYearDigits; ++place) {
    EXPECT_EQ(s.digitPathCounts[place], 0);
    EXPECT_EQ(s.digitShifts[place], 0);
  }
  EXPECT_FALSE(s.digitsArriveAtTheirStart);
  EXPECT_EQ(CycleTextPixels(s), 2370);
  // The writers arrive at the show's own points, which are not all where their figures begin.
  for (const std::int32_t n : DigitWriters()) {
    const Written w = Write(kDefinedYear, n);
    const WriterArrival& arrival = WriterRowOf(n).arrival;
    EXPECT_EQ(w.arrival.x, arrival.x) << "writer " << n;
    if (!arrival.keepsY) {
      EXPECT_EQ(w.arrival.y, arrival.y) << "writer " << n;
    }
  }
}

}  // namespace
}  // namespace newyear::testing
