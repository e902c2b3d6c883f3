// The four digit writers of other years, one at a time on a started show:
// each writes its year's digit inside its own cell, leaves three text pixels
// per point of the figure, and finishes and departs as the defined writers do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The columns a writer's cell takes on the screen, its nib's reach included.
struct CellColumns {
  // Both ends are inclusive, so a cell of one column would have left equal to right.
  int left;
  int right;
};

// An ellipse has a centre column with halfWidth columns on each side, hence the + 1. Every other
// kind of figure is taken to sit in a wide cell.
int CellWidthOf(const WriterRow& row) {
  return row.figure.kind == FigureKind::kEllipse ? 2 * row.figure.halfWidth + 1 : kWideCellWidth;
}

// Widens the cell by the nib's reach on both sides. A corner at x = 100 with a width of 101 and a
// reach of 1 gives columns 99..201.
CellColumns ColumnsOf(const WriterRow& row) {
  const Point corner = CellCorner(row.figure);
  const int reach = row.nib == Nib::kRotating ? 2 : 1;
  return {corner.x - reach, corner.x + CellWidthOf(row) - 1 + reach};
}

// Picks the rows with a nonzero yearPlace. The result follows the writers' numbers, not the places
// of the digits.
std::vector<std::int32_t> DigitWriters() {
  std::vector<std::int32_t> writers;
  for (std::int32_t n = 1; n <= kWriterCount; ++n) {
    if (WriterRowOf(n).yearPlace != 0) writers.push_back(n);
  }
  return writers;
}

TEST(YearWriters, TheDigitCellsWithTheirNibsLieApart) {
  std::vector<CellColumns> cells;
  for (const std::int32_t n : DigitWriters()) cells.push_back(ColumnsOf(WriterRowOf(n)));
  ASSERT_EQ(cells.size(), 4U);
  // Once sorted by left edge, checking each cell against its neighbour is enough to keep all pairs
  // apart.
  std::sort(cells.begin(), cells.end(), [](const CellColumns& a, const CellColumns& b) { return a.left < b.left; });
  for (std::size_t k = 1; k < cells.size(); ++k) {
    // The + 1 demands a free column between cells: if one ends at column 100, the next may start
    // at 102 but not at 101.
    EXPECT_LT(cells[k - 1].right + 1, cells[k].left) << "cells " << k - 1 << " and " << k << " would touch";
  }
  // A narrow cell is as wide as the ellipse it holds.
  EXPECT_EQ(CellWidthOf(WriterRowOf(1)), kNarrowCellWidth);
}

class EachYear : public ::testing::TestWithParam<std::int32_t> {};

// Runs a single writer from launch to departure on a fresh show, so every text pixel counted
// afterwards is its own.
TEST_P(EachYear, EachDigitWriterWritesItsDigitInItsCellThenDeparts) {
  const std::int32_t year = GetParam();
  const std::array<std::int32_t, 4> digits = YearDigits(year);
  for (const std::int32_t n : DigitWriters()) {
    const WriterRow& row = WriterRowOf(n);
    // yearPlace counts from 1, the digits array from 0.
    const std::int32_t digit = digits[static_cast<std::size_t>(row.yearPlace - 1)];
    SCOPED_TRACE("year " + std::to_string(year) + ", writer " + std::to_string(n) + ", digit " +
                 std::to_string(digit));
    TestShow show;
    show.Start(year);
    Scene& s = *show.scene;
    const WriterFigure written = FigureOf(s, n);
    const bool defined = written.figure.kind == row.figure.kind && written.figure.list == row.figure.list;
    // The defined figure stays where the year has 2000's digit, and only there.
    EXPECT_EQ(defined, digit == YearDigits(kDefinedYear)[static_cast<std::size_t>(row.yearPlace - 1)]);
    // The nib follows the figure actually written, not the table row, so an ellipse writer given a
    // point list changes to the diagonal nib.
    EXPECT_EQ(written.nib, written.figure.kind == FigureKind::kEllipse ? Nib::kRotating : Nib::kDiagonal);

    // The writer must be placed and flown in first; the update loop below starts from an arrived
    // writer.
    PlaceAtLaunch(s, n);
    FlyIn(s, n);
    ASSERT_TRUE(s.arrived[n]);
    int steps = 0;
    // The limit turns a writer that never departs into a failure instead of an endless loop.
    while (!s.departed[n] && steps < 2000) {
      UpdateWriter(s, n);
      ++steps;
    }
    ASSERT_TRUE(s.departed[n]) << "the writer never departed";
    ASSERT_TRUE(s.finished[n]);
    EXPECT_EQ(s.textPixelCount, 3 * FigureSteps(s, n));

    // The bounds come from the table row, even when another figure is written, because a replaced
    // digit has to stay in the columns of the defined one.
    const CellColumns cell = ColumnsOf(row);
    const int reach = written.nib == Nib::kRotating ? 2 : 1;
    std::set<std::pair<int, int>> deposited;
    for (std::int32_t k = 1; k <= s.textPixelCount; ++k) {
      const TextPixel& p = s.textPixels[k];
      EXPECT_FALSE(p.lettering);
      EXPECT_GE(p.x, cell.left) << "pixel " << k;
      EXPECT_LE(p.x, cell.right) << "pixel " << k;
      // Rows 50..150 with the nib's reach, and the arrival's nibs (row 151 at most) with theirs.
      EXPECT_GE(p.y, 50 - reach) << "pixel " << k;
      EXPECT_LE(p.y, 151 + reach) << "pixel " << k;
      deposited.insert({p.x, p.y});
    }
    // The pen's positions are left behind, all but the last two of the figure.
    if (written.figure.kind == FigureKind::kPointList) {
      // The cell size also depends on the defined figure: a digit that replaces an ellipse is
      // built narrow, any other wide.
      const DigitFigure figure = BuildDigitFigure(digit, row.figure.kind == FigureKind::kEllipse
                                                             ? DigitCell::kNarrow
                                                             : DigitCell::kWide);
      ASSERT_EQ(FigureSteps(s, n), figure.count);
      // Points count from 1, so a figure of 100 points is checked from 1 to 98.
      for (std::int32_t k = 1; k <= figure.count - 2; ++k) {
        const std::pair<int, int> at{figure.points[k].x + written.figure.offsetX,
                                     figure.points[k].y + written.figure.offsetY};
        EXPECT_TRUE(deposited.count(at) == 1) << "point " << k << " at " << at.first << "," << at.second;
      }
    }
  }
}

TEST_P(EachYear, DigitPathsAreStepsOfOneToFivePixelsInsideTheirCells) {
  const std::int32_t year = GetParam();
  TestShow show;
  show.Start(year);
  const Scene& s = *show.scene;
  for (const std::int32_t n : DigitWriters()) {
    const WriterFigure written = FigureOf(s, n);
    // An ellipse has no list of points to walk.
    if (written.figure.kind != FigureKind::kPointList) continue;
    const Point corner = CellCorner(WriterRowOf(n).figure);
    const int width = CellWidthOf(WriterRowOf(n));
    const std::int32_t place = WriterRowOf(n).yearPlace;
    // A count of zero means that the place has no path of its own and the writer follows the
    // shared penPath.
    const bool ownPath = s.digitPathCounts[place] > 0;
    const std::int32_t count = ownPath ? s.digitPathCounts[place] : s.penPathCount;
    const DigitPath& path = ownPath ? s.digitPaths[place] : s.penPath;
    for (std::int32_t k = 1; k <= count; ++k) {
      const int x = path[k].x + written.figure.offsetX;
      const int y = path[k].y + written.figure.offsetY;
      EXPECT_GE(x, corner.x) << "writer " << n << " point " << k;
      EXPECT_LE(x, corner.x + width - 1) << "writer " << n << " point " << k;
      EXPECT_GE(y, 50) << "writer " << n << " point " << k;
      EXPECT_LE(y, 150) << "writer " << n << " point " << k;
      if (k == 1) continue;
      // The length is Euclidean: a move of (3, 4) is exactly 5 and passes, while a repeated point
      // gives 0 and fails.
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

// The list includes the defined year and years such as 4444 and 8888, which put one digit in all
// four places. The lambda names each case by its year, so a year may be listed only once.
INSTANTIATE_TEST_SUITE_P(Years, EachYear, ::testing::Values(2000, 1999, 2027, 2100, 1234, 5678, 9999, 4444, 8888, 6060),
                         [](const ::testing::TestParamInfo<std::int32_t>& p) { return std::to_string(p.param); });

TEST(YearWriters, TheGreetingOf2000UsesNoDigitPathAndDeposits2370Pixels) {
  TestShow show;
  show.Start();
  const Scene& s = *show.scene;
  // Places count from 1; entry 0 is not looked at.
  for (std::int32_t place = 1; place <= kYearDigits; ++place) EXPECT_EQ(s.digitPathCounts[place], 0);
  EXPECT_EQ(CycleTextPixels(s), 2370);
}

}  // namespace
}  // namespace newyear::testing
