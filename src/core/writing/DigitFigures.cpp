#include "core/writing/DigitFigures.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>

#include "core/writing/DigitStrokes.h"
#include "core/writing/WriterTable.h"
#include "core/writing/Year.h"

namespace newyear {

namespace {

// One degree, the extended value nearest to pi/180.
const Extended kDegree = Extended::FromParts(false, 0x8efa351294e9c8aeULL, -6);
// A quarter, exact: four eightieths of a radian make a twentieth.
const Extended kQuarter = Extended::FromParts(false, 0x8000000000000000ULL, -2);

// A narrow cell's x is two thirds of the wide cell's; the table's are all
// multiples of 3.
std::int32_t FitX(std::int32_t x, DigitCell cell) {
  if (cell == DigitCell::kWide) return x;
  assert(x % 3 == 0);
  return x / 3 * 2;
}

Stroke Fitted(Stroke s, DigitCell cell) {
  s.x = FitX(s.x, cell);
  s.halfWidth = FitX(s.halfWidth, cell);
  s.toX = FitX(s.toX, cell);
  return s;
}

class FigureBuilder {
 public:
  explicit FigureBuilder(DigitFigure& figure) : figure_(figure) {}

  // Where two strokes meet on the same pixel the point is written once, so
  // the pen never stands still for a step.
  void Append(std::int32_t a, std::int32_t b) {
    const Point point{static_cast<std::int16_t>(a), static_cast<std::int16_t>(b)};
    if (figure_.count > 0 && figure_.points[figure_.count] == point) return;
    ++figure_.count;
    figure_.points[figure_.count] = point;
  }

  // As the pen path's arcs: the angle is a Real6 that accumulates its step,
  // each point appended before the stop test, coordinates cut toward zero.
  void AddArc(const Stroke& s) {
    const Extended halfWidth = s.halfWidth;
    const Extended halfHeight = s.halfHeight;
    const Extended stop = kDegree * Extended(s.toDegrees);
    // Eightieths as twentieths times a quarter: the pen path's tenth is 8 of them exactly.
    const Extended step = constants::kTwentieth * Extended(s.stepEightieths) * kQuarter;
    const bool clockwise = s.toDegrees > s.fromDegrees;
    Real6 t = kDegree * Extended(s.fromDegrees);
    do {
      Append(Trunc(halfWidth * Cos(t) + s.x), Trunc(halfHeight * Sin(t) + s.y));
      t = clockwise ? t + step : t - step;
    } while (clockwise ? !(Extended(t) >= stop) : !(Extended(t) <= stop));
  }

  // As the pen path's stem and base line: a point every 2 pixels along the
  // longer axis; the start is written only where a figure begins. The exact
  // point is cut toward zero: every coordinate of a cell is positive, so
  // whole-number division cuts it alike.
  void AddRun(const Stroke& s) {
    std::int32_t x = s.x;
    std::int32_t y = s.y;
    if (s.fromLast) {
      x = figure_.points[figure_.count].x;
      y = figure_.points[figure_.count].y;
    } else if (figure_.count == 0) {
      Append(x, y);  // a figure begins where its first stroke does
    }
    const std::int32_t dx = s.toX - x;
    const std::int32_t dy = s.toY - y;
    const std::int32_t longer = std::max(std::abs(dx), std::abs(dy));
    const std::int32_t steps = (longer + 1) / 2;
    for (std::int32_t k = 1; k <= steps; ++k) {
      Append((x * steps + dx * k) / steps, (y * steps + dy * k) / steps);
    }
  }

  // The pen goes back over its last two steps, so that the last point of the
  // stroke is the last one left behind.
  void ShowLastPoint() {
    if (figure_.count < 3) return;
    const Point before = figure_.points[figure_.count - 1];
    const Point beforeThat = figure_.points[figure_.count - 2];
    Append(before.x, before.y);
    Append(beforeThat.x, beforeThat.y);
  }

 private:
  DigitFigure& figure_;
};

// The writer's nib reaches one column either way (diagonal) or two (rotating).
constexpr std::int32_t kDiagonalReach = 1;

// The ellipse as its writer walks it: it arrives at the bottom, leaves the
// arrival's mark, then its nib at each place of the pen but the last two,
// the heading going round from 3 pi/2 by twentieths until 7 pi/2. Walked
// about a centre well inside the screen, as every writer's is, so that every
// column is cut toward zero as it is there.
InkColumns EllipseInk(std::int32_t halfWidth) {
  constexpr std::int32_t kCentreX = 160;
  const std::int32_t cellLeft = kCentreX - halfWidth;
  // The arrival's mark: (X, Y) and (X + 1, Y +- 1) at the bottom point.
  InkColumns ink{kCentreX - cellLeft, kCentreX + 1 - cellLeft};
  const std::int32_t steps = EllipseWalkSteps();
  Real6 x = kCentreX;
  Real6 heading = constants::kThreeHalfPi;
  for (std::int32_t k = 1; k <= steps - 1; ++k) {
    const Extended cos = Cos(heading);
    const std::int32_t pen = Trunc(x) - cellLeft;
    const std::int32_t nib = Trunc(x + Extended(2) * cos) - cellLeft;
    ink.left = std::min({ink.left, pen, nib});
    ink.right = std::max({ink.right, pen, nib});
    x = Extended(kCentreX) + Extended(halfWidth) * cos;
    heading = heading + constants::kTwentieth;
  }
  return ink;
}

struct PlaceFigure {
  DigitCell cell = DigitCell::kWide;
  std::int32_t cellLeft = 0;  // where 2000's figure stands
  DigitFigure figure;
  InkColumns ink;
};

}  // namespace

DigitFigure BuildDigitFigure(std::int32_t digit, DigitCell cell) {
  const DigitStrokes& strokes = kDigitStrokes[static_cast<std::size_t>(digit)];
  DigitFigure figure;
  if (digit == 0 && cell == DigitCell::kNarrow) {
    figure.shape = FigureShape::kEllipse;
    return figure;
  }
  FigureBuilder builder(figure);
  for (std::int32_t k = 0; k < strokes.count; ++k) {
    const Stroke s = Fitted(strokes.strokes[static_cast<std::size_t>(k)], cell);
    if (s.kind == StrokeKind::kArc) {
      builder.AddArc(s);
    } else {
      builder.AddRun(s);
    }
  }
  if (strokes.end == FigureEnd::kLastPointShown) builder.ShowLastPoint();
  return figure;
}

InkColumns FigureInk(const DigitFigure& figure, DigitCell cell) {
  if (figure.shape == FigureShape::kEllipse) {
    const std::int32_t halfWidth = (cell == DigitCell::kWide ? kWideCellWidth : kNarrowCellWidth) / 2;
    return EllipseInk(halfWidth);
  }
  // The arrival at the first point leaves (X, Y), (X + 1, Y +- 1) there.
  InkColumns ink{figure.points[1].x, figure.points[1].x + 1};
  for (std::int32_t k = 1; k <= figure.count - 2; ++k) {
    ink.left = std::min(ink.left, figure.points[k].x - kDiagonalReach);
    ink.right = std::max(ink.right, figure.points[k].x + kDiagonalReach);
  }
  return ink;
}

void BuildDigitPaths(Scene& scene, std::int32_t year) {
  for (std::int32_t place = 1; place <= kYearDigits; ++place) {
    scene.digitPathCounts[place] = 0;
    scene.digitShifts[place] = 0;
  }
  scene.digitsArriveAtTheirStart = false;
  if (year == kDefinedYear) return;

  const std::array<std::int32_t, 4> digits = YearDigits(year);
  const std::array<std::int32_t, 4> defined = YearDigits(kDefinedYear);
  std::array<PlaceFigure, kYearDigits> places{};
  std::int32_t definedLeft = 0;
  std::int32_t definedRight = 0;
  for (const WriterRow& row : writerTable) {
    if (row.yearPlace == 0) continue;
    const auto index = static_cast<std::size_t>(row.yearPlace - 1);
    PlaceFigure& place = places[index];
    // The ellipses' cells are the narrow ones; the pen path's is the wide one.
    place.cell = row.figure.kind == FigureKind::kEllipse ? DigitCell::kNarrow : DigitCell::kWide;
    place.cellLeft = CellCorner(row.figure).x;
    place.figure = BuildDigitFigure(digits[index], place.cell);
    place.ink = FigureInk(place.figure, place.cell);
    // Where 2000's figures reach, the first place's left and the last's right.
    const InkColumns own = FigureInk(BuildDigitFigure(defined[index], place.cell), place.cell);
    if (row.yearPlace == 1) definedLeft = place.cellLeft + own.left;
    if (row.yearPlace == kYearDigits) definedRight = place.cellLeft + own.right;
    if (digits[index] == defined[index]) continue;
    // Only the narrow 0 is an ellipse, and 0 is 2000's own digit in every narrow cell.
    assert(place.figure.shape == FigureShape::kPointList);
    scene.digitPaths[row.yearPlace] = place.figure.points;
    scene.digitPathCounts[row.yearPlace] = place.figure.count;
  }

  // Set from the left, kDigitGap apart, the whole centred on 2000's.
  std::int32_t span = (kYearDigits - 1) * kDigitGap;
  for (const PlaceFigure& place : places) span += place.ink.right - place.ink.left;
  std::int32_t left = (definedLeft + definedRight - span) / 2;
  for (std::int32_t place = 1; place <= kYearDigits; ++place) {
    const PlaceFigure& p = places[static_cast<std::size_t>(place - 1)];
    scene.digitShifts[place] = left - (p.cellLeft + p.ink.left);
    left += p.ink.right - p.ink.left + kDigitGap;
  }
  scene.digitsArriveAtTheirStart = true;
}

}  // namespace newyear
