// The ten digits in both kinds of cell: the shape of every figure, the 2 and
// the 0 the show already writes, the room between neighbouring cells and the
// text-pixel capacity that the longest figures leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/writing/DigitFigures.h"
#include "core/writing/PenPath.h"

namespace newyear::testing {
namespace {

struct FigureCase {
  std::int32_t digit;
  DigitCell cell;
};

std::string CaseName(const FigureCase& c) {
  return std::to_string(c.digit) + (c.cell == DigitCell::kWide ? "_wide" : "_narrow");
}

void PrintTo(const FigureCase& c, std::ostream* out) { *out << CaseName(c); }

std::vector<FigureCase> AllFigures() {
  std::vector<FigureCase> cases;
  for (const DigitCell cell : {DigitCell::kWide, DigitCell::kNarrow}) {
    for (std::int32_t digit = 0; digit <= 9; ++digit) cases.push_back({digit, cell});
  }
  return cases;
}

std::int32_t CellWidth(DigitCell cell) { return cell == DigitCell::kWide ? kWideCellWidth : kNarrowCellWidth; }

class EachDigitFigure : public ::testing::TestWithParam<FigureCase> {};

TEST_P(EachDigitFigure, IsOneStrokeOfSmallStepsFillingTheCellsHeight) {
  const FigureCase& c = GetParam();
  const DigitFigure figure = BuildDigitFigure(c.digit, c.cell);
  if (c.digit == 0 && c.cell == DigitCell::kNarrow) {
    EXPECT_EQ(figure.shape, FigureShape::kEllipse) << "the zeros of writers 1-3 stay their ellipses";
    return;
  }
  ASSERT_EQ(figure.shape, FigureShape::kPointList);
  ASSERT_GE(figure.count, 2);
  ASSERT_LE(figure.count, kPenPathCapacity);
  int minX = 1000, maxX = -1000, minY = 1000, maxY = -1000;
  for (std::int32_t k = 1; k <= figure.count; ++k) {
    const Point& p = figure.points[k];
    minX = std::min<int>(minX, p.x);
    maxX = std::max<int>(maxX, p.x);
    minY = std::min<int>(minY, p.y);
    maxY = std::max<int>(maxY, p.y);
    if (k == 1) continue;
    const Point& q = figure.points[k - 1];
    const double distance = std::hypot(p.x - q.x, p.y - q.y);
    EXPECT_GE(distance, 1.0) << "point " << k << " repeats its predecessor";
    EXPECT_LE(distance, 5.0) << "point " << k << " (" << p.x << ", " << p.y << ") after (" << q.x << ", " << q.y << ")";
  }
  EXPECT_EQ(minY, 0) << "top row";
  EXPECT_EQ(maxY, kDigitHeight - 1) << "bottom row";
  EXPECT_GE(minX, 0);
  EXPECT_LE(maxX, CellWidth(c.cell) - 1);
  // Narrower figures than the cell are fine, but none is a sliver.
  EXPECT_GE(maxX - minX, 14);
}

TEST_P(EachDigitFigure, IsTheSameEveryTimeItIsBuilt) {
  const FigureCase& c = GetParam();
  const DigitFigure first = BuildDigitFigure(c.digit, c.cell);
  const DigitFigure again = BuildDigitFigure(c.digit, c.cell);
  EXPECT_EQ(first.shape, again.shape);
  ASSERT_EQ(first.count, again.count);
  EXPECT_TRUE(std::equal(first.points.begin(), first.points.end(), again.points.begin()));
}

INSTANTIATE_TEST_SUITE_P(DigitFigures, EachDigitFigure, ::testing::ValuesIn(AllFigures()),
                         [](const ::testing::TestParamInfo<FigureCase>& param) { return CaseName(param.param); });

TEST(DigitFigures, TheWideTwoIsThePenPathPointForPoint) {
  auto scene = std::make_unique<Scene>();
  BuildPenPath(*scene);
  const DigitFigure two = BuildDigitFigure(2, DigitCell::kWide);
  ASSERT_EQ(two.count, scene->penPathCount);
  for (std::int32_t k = 1; k <= two.count; ++k) EXPECT_EQ(two.points[k], scene->penPath[k]) << "point " << k;
}

TEST(DigitFigures, OnlyTheNarrowZeroIsAnEllipse) {
  for (const FigureCase& c : AllFigures()) {
    const bool ellipse = c.digit == 0 && c.cell == DigitCell::kNarrow;
    EXPECT_EQ(BuildDigitFigure(c.digit, c.cell).shape == FigureShape::kEllipse, ellipse) << CaseName(c);
  }
}

// The columns a figure leaves pixels in, on the screen: the pen's points with
// the diagonal nib's reach of one pixel, or the ellipse of half-width 20 with
// the rotating nib's reach of two; and the arrival nibs at the cell's centre.
struct Columns {
  int left;
  int right;
};

Columns FigureColumns(std::int32_t digit, DigitCell cell, int cellLeft) {
  const DigitFigure figure = BuildDigitFigure(digit, cell);
  if (figure.shape == FigureShape::kEllipse) return {cellLeft - 2, cellLeft + 40 + 2};
  Columns columns{1000, -1000};
  for (std::int32_t k = 1; k <= figure.count; ++k) {
    columns.left = std::min(columns.left, cellLeft + figure.points[k].x - 1);
    columns.right = std::max(columns.right, cellLeft + figure.points[k].x + 1);
  }
  return columns;
}

TEST(DigitFigures, NeighbouringCellsNeverTouch) {
  // Writer 4's cell starts at x 55; those of writers 3, 2 and 1 are centred on 150, 200 and 250.
  struct Cell {
    DigitCell kind;
    int left;
    int arrivalX;
  };
  const Cell cells[] = {{DigitCell::kWide, 55, 60}, {DigitCell::kNarrow, 130, 150},
                        {DigitCell::kNarrow, 180, 200}, {DigitCell::kNarrow, 230, 250}};
  for (std::size_t c = 0; c + 1 < std::size(cells); ++c) {
    for (std::int32_t left = 0; left <= 9; ++left) {
      for (std::int32_t right = 0; right <= 9; ++right) {
        Columns a = FigureColumns(left, cells[c].kind, cells[c].left);
        Columns b = FigureColumns(right, cells[c + 1].kind, cells[c + 1].left);
        // The arrival leaves nibs one pixel either side of the arrival column.
        a.right = std::max(a.right, cells[c].arrivalX + 1);
        b.left = std::min(b.left, cells[c + 1].arrivalX - 1);
        EXPECT_LT(a.right + 1, b.left) << "digits " << left << " and " << right << " in cells " << c << " and "
                                       << c + 1;
      }
    }
  }
}

TEST(DigitFigures, TheLongestYearStaysWithinTheTextPixelCapacity) {
  // A writer leaves three text pixels per point of its figure; an ellipse
  // takes 126 steps. The words take 32 + 142 + 147 points.
  auto steps = [](std::int32_t digit, DigitCell cell) {
    const DigitFigure figure = BuildDigitFigure(digit, cell);
    return figure.shape == FigureShape::kEllipse ? 126 : figure.count;
  };
  std::int32_t longestWide = 0;
  std::int32_t longestNarrow = 0;
  for (std::int32_t digit = 1; digit <= 9; ++digit) longestWide = std::max(longestWide, steps(digit, DigitCell::kWide));
  for (std::int32_t digit = 0; digit <= 9; ++digit) {
    longestNarrow = std::max(longestNarrow, steps(digit, DigitCell::kNarrow));
  }
  const std::int32_t words = 32 + 142 + 147;
  const std::int32_t most = 3 * (words + longestWide + 3 * longestNarrow);
  EXPECT_LE(most, kTextPixelCapacity) << "longest wide figure " << longestWide << ", narrow " << longestNarrow;
  // The defined greeting, for scale.
  EXPECT_EQ(3 * (words + steps(2, DigitCell::kWide) + 3 * steps(0, DigitCell::kNarrow)), 2370);
}

}  // namespace
}  // namespace newyear::testing
