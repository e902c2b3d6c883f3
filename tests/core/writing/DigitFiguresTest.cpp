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
  // An arc's lowest point may be cut to the row above.
  EXPECT_GE(maxY, kDigitHeight - 2) << "bottom row";
  EXPECT_LE(maxY, kDigitHeight - 1) << "bottom row";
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

// The 2 of a narrow cell is the pen path's curve fitted to it: every point of
// either, its x taken to the other's width, lies within a pixel or two of the
// other's line, so the two 2s of a year like 2027 are one writer's.
TEST(DigitFigures, TheNarrowTwoIsThePenPathFittedToTheNarrowCell) {
  auto scene = std::make_unique<Scene>();
  BuildPenPath(*scene);
  const DigitFigure narrow = BuildDigitFigure(2, DigitCell::kNarrow);
  ASSERT_EQ(narrow.shape, FigureShape::kPointList);
  // The distance from (x, y) to the nearest point of a list, the list's x scaled by `scale`.
  auto nearest = [](double x, double y, const DigitPath& points, std::int32_t count, double scale) {
    double best = 1e9;
    for (std::int32_t k = 1; k <= count; ++k) {
      best = std::min(best, std::hypot(points[k].x * scale - x, points[k].y - y));
    }
    return best;
  };
  for (std::int32_t k = 1; k <= narrow.count; ++k) {
    const Point& p = narrow.points[k];
    EXPECT_LE(nearest(p.x * 1.5, p.y, scene->penPath, scene->penPathCount, 1.0), 2.5) << "narrow point " << k;
  }
  for (std::int32_t k = 1; k <= scene->penPathCount; ++k) {
    const Point& p = scene->penPath[k];
    EXPECT_LE(nearest(p.x, p.y, narrow.points, narrow.count, 1.5), 2.5) << "pen path point " << k;
  }
  // Both begin on the bowl's upper left and end on the base line's right.
  EXPECT_EQ(narrow.points[1].y, scene->penPath[1].y);
  EXPECT_EQ(narrow.points[narrow.count], (Point{40, 100}));
}

// A writer leaves its pen's places but the last two behind: what it leaves
// of every figure reaches the top row and the base line, so that every digit
// of a year stands on one line and reaches one height.
TEST_P(EachDigitFigure, WhatIsLeftOfItReachesTheTopRowAndTheBaseLine) {
  const FigureCase& c = GetParam();
  const DigitFigure figure = BuildDigitFigure(c.digit, c.cell);
  if (figure.shape == FigureShape::kEllipse) GTEST_SKIP() << "the writer's own ellipse";
  int top = 1000;
  int bottom = -1000;
  for (std::int32_t k = 1; k <= figure.count - 2; ++k) {
    top = std::min<int>(top, figure.points[k].y);
    bottom = std::max<int>(bottom, figure.points[k].y);
  }
  EXPECT_EQ(top, 0);
  EXPECT_GE(bottom, kDigitHeight - 2);
}

// The ellipse of half-width 20 with the rotating nib, as the show's zeros are
// written: columns 128..171 about the centre 150, as in 2000's frames.
TEST(DigitFigures, TheNarrowZerosInkIsThatOfTheShowsZeros) {
  const InkColumns ink = FigureInk(BuildDigitFigure(0, DigitCell::kNarrow), DigitCell::kNarrow);
  EXPECT_EQ(ink.left, -2);
  EXPECT_EQ(ink.right, 41);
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
