// Everything that differs between the seven writers, one row each: where and
// how fast it enters, where it stops, the figure it writes, its writing steps
// per frame, its nib, the ramp its pixels are shown in and its departure.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

#include "core/scene/Scene.h"

namespace newyear {

// The launch set, which replaces what the launch's LaunchComet stored.
struct WriterLaunch {
  std::int32_t x;
  std::int32_t y;
  std::int32_t vx;
  std::int32_t vy;
  std::int16_t color;
};

// Where the writer stops: at the first flight step that brings x to the
// threshold or past it, snapped to the start of its figure. Writers that keep
// their row keep the y they arrive with.
struct WriterArrival {
  std::int32_t threshold;
  std::int32_t x;
  bool keepsY;
  std::int32_t y;
};

// The point lists of the scene that a figure can follow.
enum class PointList : std::uint8_t {
  kPenPath,
  kGlyph1,
  kGlyph2,
  kGlyph3,
  kDigitPath1,  // the year's digits by place, kDigitPath1 + place - 1
  kDigitPath2,
  kDigitPath3,
  kDigitPath4,
};

enum class FigureKind : std::uint8_t {
  kEllipse,    // walked by the heading, from 3 pi/2 on in twentieths until 7 pi/2 (EllipseWalkSteps)
  kPointList,  // walked by the pen index (the color field), from point 1 to the list's end
};

// The steps of an ellipse's walk: the heading from 3 pi/2, the extended
// twentieth added and the sum stored in each step, until it reaches 7 pi/2.
inline std::int32_t EllipseWalkSteps() {
  // clang-format off
  static const std::int32_t steps = [] {
    std::int32_t n = 0;
    Real6 heading = constants::kThreeHalfPi;
    do {
      ++n;
      heading = heading + constants::kTwentieth;
    } while (!(Extended(heading) >= constants::kSevenHalfPi));
    return n;
  }();
  // clang-format on
  return steps;
}

// What a writer writes, as a value: the kind and its parameters.
struct Figure {
  FigureKind kind = FigureKind::kEllipse;
  // kEllipse: the centre and the half-axes.
  std::int32_t centreX = 0;
  std::int32_t centreY = 0;
  std::int32_t halfWidth = 0;
  std::int32_t halfHeight = 0;
  // kPointList: the list and the offset added to each of its points.
  PointList list = PointList::kPenPath;
  std::int32_t offsetX = 0;
  std::int32_t offsetY = 0;
};

constexpr Figure EllipseFigure(std::int32_t centreX, std::int32_t centreY, std::int32_t halfWidth,
                               std::int32_t halfHeight) {
  Figure f;
  f.kind = FigureKind::kEllipse;
  f.centreX = centreX;
  f.centreY = centreY;
  f.halfWidth = halfWidth;
  f.halfHeight = halfHeight;
  return f;
}

constexpr Figure PointListFigure(PointList list, std::int32_t offsetX, std::int32_t offsetY) {
  Figure f;
  f.kind = FigureKind::kPointList;
  f.list = list;
  f.offsetX = offsetX;
  f.offsetY = offsetY;
  return f;
}

// The nib a writing step records into the trail: two points 2 pixels along
// the heading either side, or the fixed diagonal one pixel either way.
enum class Nib : std::uint8_t { kRotating, kDiagonal };

struct WriterRow {
  WriterLaunch launch;
  WriterArrival arrival;
  Figure figure;
  std::int32_t stepsPerFrame;  // writing and departing steps, once arrived
  Nib nib;
  bool lettering;  // its pixels belong to the words, not to the number
  // The place in the year of the digit it writes, 1..4 from the left (0:
  // none). Its figure is the digit of 2000 in that place.
  std::int32_t yearPlace;
  // Pixels moved by one departing step.
  std::int32_t departureDx;
  std::int32_t departureDy;
};

// Columns: launch (x, y, vx, vy, color); arrival (threshold, x, keepsY, y);
// figure; steps per frame; nib; lettering; place in the year; departure (dx, dy).
// clang-format off
inline constexpr std::array<WriterRow, kWriterCount> writerTable = {{
    // 1-3: the three zeros of the number, from the right.
    {{-5, 150, 25, 0, 100}, {250, 250, true, 0}, EllipseFigure(250, 100, 20, 50),  //
     10, Nib::kRotating, false, 4, 2, -3},
    {{150, 205, 15, -14, 100}, {200, 200, true, 0}, EllipseFigure(200, 100, 20, 50),  //
     10, Nib::kRotating, false, 3, 2, -2},
    {{30, -9, 15, 20, 100}, {150, 150, true, 0}, EllipseFigure(150, 100, 20, 50),  //
     10, Nib::kRotating, false, 2, 2, -1},
    // 4: its numeral 2.
    {{-20, 140, 20, -20, 100}, {60, 60, false, 60}, PointListFigure(PointList::kPenPath, 55, 50),  //
     10, Nib::kDiagonal, false, 1, 2, 0},
    // 5-7: the words С and новым above the number, годом below it.
    {{5, -5, 14, 4, 100}, {84, 84, false, 19}, PointListFigure(PointList::kGlyph1, 50, -10),  //
     5, Nib::kDiagonal, true, 0, 2, 1},
    {{-5, 60, 20, -5, 100}, {125, 125, false, 30}, PointListFigure(PointList::kGlyph2, 50, -10),  //
     5, Nib::kDiagonal, true, 0, 2, 2},
    {{60, 205, 14, -15, 100}, {98, 98, false, 165}, PointListFigure(PointList::kGlyph3, 75, 50),  //
     5, Nib::kDiagonal, true, 0, 2, 3},
}};
// clang-format on

// The row of writer n, 1 to 7.
inline const WriterRow& WriterRowOf(std::int32_t n) {
  assert(n >= 1 && n <= kWriterCount);
  return writerTable[static_cast<std::size_t>(n - 1)];
}

// The point list of the year's digit in a place, 1..4.
constexpr PointList DigitPathList(std::int32_t place) {
  return static_cast<PointList>(static_cast<std::int32_t>(PointList::kDigitPath1) + place - 1);
}

// The top left corner of the cell a figure fills: that of the ellipse's
// bounding box, or the offset of the point list.
constexpr Point CellCorner(const Figure& figure) {
  if (figure.kind == FigureKind::kEllipse) {
    return Point{static_cast<std::int16_t>(figure.centreX - figure.halfWidth),
                 static_cast<std::int16_t>(figure.centreY - figure.halfHeight)};
  }
  return Point{static_cast<std::int16_t>(figure.offsetX), static_cast<std::int16_t>(figure.offsetY)};
}

// What a writer writes in this scene and with which nib.
struct WriterFigure {
  Figure figure;
  Nib nib;
};

// The row's figure and nib, moved along the row as the scene's year sets its
// figures (not at all for 2000), and unless that year gives the writer
// another digit: then that digit's point list in the same cell, with the
// diagonal nib.
inline WriterFigure FigureOf(const Scene& scene, std::int32_t n) {
  const WriterRow& row = WriterRowOf(n);
  if (row.yearPlace == 0) return {row.figure, row.nib};
  const std::int32_t shift = scene.digitShifts[row.yearPlace];
  if (scene.digitPathCounts[row.yearPlace] == 0) {
    Figure figure = row.figure;
    if (figure.kind == FigureKind::kEllipse) {
      figure.centreX += shift;
    } else {
      figure.offsetX += shift;
    }
    return {figure, row.nib};
  }
  const Point corner = CellCorner(row.figure);
  return {PointListFigure(DigitPathList(row.yearPlace), corner.x + shift, corner.y), Nib::kDiagonal};
}

}  // namespace newyear
