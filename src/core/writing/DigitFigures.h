// The figures of the ten digits in the show's hand, for the four digit
// writers of a year other than 2000. Each is 101 pixels high (rows 0..100 of
// its cell, screen rows 50..150) and is built at start-up, like the numeral 2
// of the pen path, from circular arcs and straight runs on the show's number
// rules; nothing is drawn from the random source.
#pragma once

#include <cstdint>

#include "core/scene/Scene.h"

namespace newyear {

// The two kinds of cell: writer 4's, which holds the numeral 2 (61 pixels
// wide), and those of writers 1-3, which hold the ellipses (41 pixels wide, so
// that neighbouring digits never touch).
enum class DigitCell : std::uint8_t { kWide, kNarrow };

inline constexpr std::int32_t kWideCellWidth = 61;
inline constexpr std::int32_t kNarrowCellWidth = 41;
inline constexpr std::int32_t kDigitHeight = 101;

// How a figure is written: along the writer's own ellipse with the rotating
// nib (the 0 of writers 1-3), or along a list of points with the diagonal nib.
enum class FigureShape : std::uint8_t { kEllipse, kPointList };

struct DigitFigure {
  FigureShape shape = FigureShape::kPointList;
  // For a point list: the points 1..count in cell coordinates, x from the
  // cell's left edge, y from its top row.
  DigitPath points;
  std::int32_t count = 0;
};

// The figure of `digit` (0..9) in a cell of the given kind. The 2 of the wide
// cell is the pen path point for point; the 0 of a narrow cell is the ellipse.
DigitFigure BuildDigitFigure(std::int32_t digit, DigitCell cell);

// Fills the scene's digit paths for `year` (1000..9999): the figure of every
// digit that differs from that of 2000 in its place, in the kind of cell its
// writer writes in; every other place is left to its writer's own figure.
void BuildDigitPaths(Scene& scene, std::int32_t year);

}  // namespace newyear
