// The figures of the ten digits in the show's hand, for the four digit
// writers of a year other than 2000, and where they stand. Each is 101 pixels
// high (rows 0..100 of its cell, screen rows 50..150) and is built at
// start-up, like the numeral 2 of the pen path, from arcs and straight runs
// on the show's number rules; nothing is drawn from the random source.
#pragma once

#include <cstdint>

#include "core/scene/Scene.h"

namespace newyear {

// The two kinds of cell: writer 4's, which holds the numeral 2 (61 pixels
// wide), and those of writers 1-3, which hold the ellipses (41 pixels wide).
enum class DigitCell : std::uint8_t { kWide, kNarrow };

inline constexpr std::int32_t kWideCellWidth = 61;
inline constexpr std::int32_t kNarrowCellWidth = 41;
inline constexpr std::int32_t kDigitHeight = 101;

// The room between the written pixels of neighbouring figures, in columns
// from the last of one to the first of the next, as a typesetter spaces
// figures: the same between every pair.
inline constexpr std::int32_t kDigitGap = 10;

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

// The first and last columns, from the cell's left edge, of the pixels a
// writer leaves for a figure: those of its nib at each place of the pen it
// leaves behind and those of its arrival at the figure's start.
struct InkColumns {
  std::int32_t left = 0;
  std::int32_t right = 0;
};
InkColumns FigureInk(const DigitFigure& figure, DigitCell cell);

// Fills the scene's digit paths and places for `year` (1000..9999): the
// figure of every digit that differs from that of 2000 in its place, in the
// kind of cell its writer writes in, and how far each place moves so that
// the four figures stand kDigitGap apart, the group centred where 2000
// stands. The greeting of 2000 is left as it is: no paths, no moves.
void BuildDigitPaths(Scene& scene, std::int32_t year);

}  // namespace newyear
