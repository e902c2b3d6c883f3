// The strokes of the ten digits, in cell coordinates: x from the cell's left
// edge (0..60 in the wide cell, 0..40 in a narrow one), y from its top row
// (0..100). Angles are in degrees, 0 to the right and 90 straight down, so a
// growing angle turns clockwise on the screen, as in the pen path.
//
// Each figure starts where it meets the point its writer arrives at (cell
// point (5, 10) in the wide cell, the bottom middle (20, 100) in a narrow
// one) wherever a natural stroke order allows, so that the two nibs the
// writer leaves on arrival lie on the figure.
#pragma once

#include <array>
#include <cstdint>

namespace newyear {

enum class StrokeKind : std::uint8_t { kArc, kRun };

struct Stroke {
  StrokeKind kind = StrokeKind::kRun;
  // Arc: centre (x, y), radius, first angle and the angle it stops at, step
  // in twentieths of a radian. Run: from (x, y), or from the last point when
  // fromLast, to (toX, toY).
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t radius = 0;
  std::int32_t fromDegrees = 0;
  std::int32_t toDegrees = 0;
  std::int32_t stepTwentieths = 0;
  bool fromLast = false;
  std::int32_t toX = 0;
  std::int32_t toY = 0;
};

constexpr Stroke Arc(std::int32_t cx, std::int32_t cy, std::int32_t radius, std::int32_t fromDegrees,
                     std::int32_t toDegrees, std::int32_t stepTwentieths) {
  return Stroke{StrokeKind::kArc, cx, cy, radius, fromDegrees, toDegrees, stepTwentieths, false, 0, 0};
}

constexpr Stroke Run(std::int32_t x, std::int32_t y, std::int32_t toX, std::int32_t toY) {
  return Stroke{StrokeKind::kRun, x, y, 0, 0, 0, 0, false, toX, toY};
}

// A run on from the last point of the stroke before.
constexpr Stroke RunOn(std::int32_t toX, std::int32_t toY) {
  return Stroke{StrokeKind::kRun, 0, 0, 0, 0, 0, 0, true, toX, toY};
}

inline constexpr std::size_t kMaxStrokes = 6;

struct DigitStrokes {
  std::int32_t count = 0;  // 0: the writer's ellipse
  std::array<Stroke, kMaxStrokes> strokes{};
};

// Writer 4's cell, 61 wide. The 2 is the pen path's: the upper bowl's two
// runs on one angle make one arc.
inline constexpr std::array<DigitStrokes, 10> kWideDigitStrokes = {{
    // 0: two half circles joined by straight sides.
    {5, {Arc(30, 30, 30, -135, 0, 2), RunOn(60, 71), Arc(30, 71, 30, 0, 180, 2), RunOn(0, 30),
         Arc(30, 30, 30, 180, 225, 2)}},
    // 1: the long up-stroke, then the stem.
    {2, {Run(4, 13, 30, 0), RunOn(30, 100)}},
    // 2
    {4, {Arc(30, 30, 30, -135, 90, 2), Arc(30, 90, 30, -90, -180, 2), Run(0, 90, 0, 100), RunOn(60, 100)}},
    // 3: two bowls meeting in the middle.
    {2, {Arc(32, 25, 25, -150, 90, 2), Arc(32, 76, 25, -90, 150, 2)}},
    // 4: the open four: down, across, back to the stem, up it and down to the foot.
    {5, {Run(6, 0, 1, 64), RunOn(60, 64), RunOn(42, 64), RunOn(42, 0), RunOn(42, 100)}},
    // 5: the bar from the right, down the left, and the bowl.
    {3, {Run(54, 0, 8, 0), RunOn(6, 46), Arc(24, 71, 30, -124, 125, 2)}},
    // 6: a straight rise down into the loop, tangent to it.
    {2, {Run(52, 0, 8, 51), Arc(30, 71, 30, -138, -485, 2)}},
    // 7: a small tick, the bar and the long stroke down.
    {3, {Run(3, 15, 5, 1), RunOn(60, 0), RunOn(26, 100)}},
    // 8: the upper loop from its upper left, across the waist, round the lower loop, back up.
    {5, {Arc(30, 24, 24, -150, -210, 2), RunOn(53, 60), Arc(30, 74, 27, -30, 210, 2), RunOn(51, 36),
         Arc(30, 24, 24, 30, -150, 2)}},
    // 9: the loop from its right side round to the same place, then the stem.
    {2, {Arc(30, 27, 27, -5, -365, 2), RunOn(40, 100)}},
}};

// The cells of writers 1-3, 41 wide; their 0 is the writer's own ellipse.
inline constexpr std::array<DigitStrokes, 10> kNarrowDigitStrokes = {{
    // 0
    {0, {}},
    // 1
    {2, {Run(6, 20, 20, 0), RunOn(20, 100)}},
    // 2: the bowl, the diagonal leaving it on its tangent, the base line.
    {3, {Arc(20, 20, 20, -135, 28, 3), RunOn(0, 100), RunOn(40, 100)}},
    // 3
    {2, {Arc(15, 25, 25, -120, 90, 2), Arc(15, 76, 25, -90, 120, 2)}},
    // 4
    {5, {Run(4, 0, 0, 62), RunOn(40, 62), RunOn(23, 62), RunOn(23, 0), RunOn(23, 100)}},
    // 5
    {3, {Run(38, 0, 6, 0), RunOn(4, 48), Arc(13, 74, 27, -110, 115, 2)}},
    // 6
    {2, {Run(34, 0, 2, 73), Arc(20, 81, 20, -156, -500, 3)}},
    // 7
    {2, {Run(0, 0, 40, 0), RunOn(19, 100)}},
    // 8
    {4, {Arc(20, 18, 18, 30, -210, 3), RunOn(37, 71), Arc(20, 81, 20, -30, 210, 3), RunOn(36, 27)}},
    // 9
    {2, {Arc(20, 20, 20, -10, -370, 3), RunOn(22, 100)}},
}};

}  // namespace newyear
