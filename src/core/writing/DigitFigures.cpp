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
    const Extended radius = s.radius;
    const Extended stop = kDegree * Extended(s.toDegrees);
    const Extended step = constants::kTwentieth * Extended(s.stepTwentieths);
    const bool clockwise = s.toDegrees > s.fromDegrees;
    Real6 t = kDegree * Extended(s.fromDegrees);
    do {
      Append(Trunc(radius * Cos(t) + s.x), Trunc(radius * Sin(t) + s.y));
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

 private:
  DigitFigure& figure_;
};

}  // namespace

DigitFigure BuildDigitFigure(std::int32_t digit, DigitCell cell) {
  const auto& table = cell == DigitCell::kWide ? kWideDigitStrokes : kNarrowDigitStrokes;
  const DigitStrokes& strokes = table[static_cast<std::size_t>(digit)];
  DigitFigure figure;
  if (strokes.count == 0) {
    figure.shape = FigureShape::kEllipse;
    return figure;
  }
  FigureBuilder builder(figure);
  for (std::int32_t k = 0; k < strokes.count; ++k) {
    const Stroke& s = strokes.strokes[static_cast<std::size_t>(k)];
    if (s.kind == StrokeKind::kArc) {
      builder.AddArc(s);
    } else {
      builder.AddRun(s);
    }
  }
  return figure;
}

void BuildDigitPaths(Scene& scene, std::int32_t year) {
  const std::array<std::int32_t, 4> digits = YearDigits(year);
  const std::array<std::int32_t, 4> defined = YearDigits(kDefinedYear);
  for (std::int32_t place = 1; place <= kYearDigits; ++place) scene.digitPathCounts[place] = 0;
  for (const WriterRow& row : writerTable) {
    if (row.yearPlace == 0) continue;
    const auto index = static_cast<std::size_t>(row.yearPlace - 1);
    if (digits[index] == defined[index]) continue;
    // The ellipses' cells are the narrow ones; the pen path's is the wide one.
    const DigitCell cell = row.figure.kind == FigureKind::kEllipse ? DigitCell::kNarrow : DigitCell::kWide;
    const DigitFigure figure = BuildDigitFigure(digits[index], cell);
    // Only the narrow 0 is an ellipse, and 0 is 2000's own digit in every narrow cell.
    assert(figure.shape == FigureShape::kPointList);
    scene.digitPaths[row.yearPlace] = figure.points;
    scene.digitPathCounts[row.yearPlace] = figure.count;
  }
}

}  // namespace newyear
