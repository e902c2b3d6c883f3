// The strokes of the ten digits, drawn once for the wide cell (61 pixels, x
// 0..60) and fitted to a narrow one (41 pixels) by taking two thirds of every
// x: centres, half-widths and the ends of runs, so every x here is a multiple
// of 3 and the fit is exact. y runs from the top row (0) to the base line
// (100) in both. Angles are in degrees, 0 to the right and 90 straight down,
// so a growing angle turns clockwise on the screen, as in the pen path.
//
// Every digit is drawn in the hand of the show's own 2: upright, its round
// parts arcs of the 2's bowl (half-width 30 in the wide cell, the ellipses'
// 20 in a narrow one), its strokes starting and ending on those arcs as the
// 2's bowl does, one pen stroke from start to end.
#pragma once

#include <array>
#include <cstdint>

namespace newyear {

enum class StrokeKind : std::uint8_t { kArc, kRun };

struct Stroke {
  StrokeKind kind = StrokeKind::kRun;
  // Arc: centre (x, y), half-width and half-height, the first angle and the
  // angle it stops at, the step in eightieths of a radian (8: the pen path's
  // tenth). Run: from (x, y), or from the last point when fromLast, to (toX, toY).
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t halfWidth = 0;
  std::int32_t halfHeight = 0;
  std::int32_t fromDegrees = 0;
  std::int32_t toDegrees = 0;
  std::int32_t stepEightieths = 0;
  bool fromLast = false;
  std::int32_t toX = 0;
  std::int32_t toY = 0;
};

constexpr Stroke Arc(std::int32_t cx, std::int32_t cy, std::int32_t halfWidth, std::int32_t halfHeight,
                     std::int32_t fromDegrees, std::int32_t toDegrees, std::int32_t stepEightieths) {
  return Stroke{StrokeKind::kArc, cx, cy, halfWidth, halfHeight, fromDegrees, toDegrees, stepEightieths, false, 0, 0};
}

constexpr Stroke Run(std::int32_t x, std::int32_t y, std::int32_t toX, std::int32_t toY) {
  return Stroke{StrokeKind::kRun, x, y, 0, 0, 0, 0, 0, false, toX, toY};
}

// A run on from the last point of the stroke before.
constexpr Stroke RunOn(std::int32_t toX, std::int32_t toY) {
  return Stroke{StrokeKind::kRun, 0, 0, 0, 0, 0, 0, 0, true, toX, toY};
}

inline constexpr std::size_t kMaxStrokes = 6;

// How a figure ends. A writer never leaves the last two places of its pen
// behind (they are still in its trail when it sets off), so a figure that
// must show its last point takes the pen back over its last two steps. The
// 2 ends as the pen path does, its base line a little short.
enum class FigureEnd : std::uint8_t { kAsThePenPath, kLastPointShown };

struct DigitStrokes {
  std::int32_t count = 0;  // 0: the writer's ellipse (in a narrow cell)
  std::array<Stroke, kMaxStrokes> strokes{};
  FigureEnd end = FigureEnd::kLastPointShown;
};

inline constexpr std::int32_t kTenthOfARadian = 8;  // in eightieths

// The wide cell's figures; the narrow cell's are the same fitted to it, but
// for the 0 of a narrow cell, which is the writer's own ellipse.
// clang-format off
inline constexpr std::array<DigitStrokes, 10> kDigitStrokes = {{
    // 0: the ellipse of the cell, from the bottom up the right side, as the
    // zeros of the show are written.
    {1, {Arc(30, 50, 30, 50, 90, -270, 4)}},
    // 1: the flag up to the top, then the stem down to the base line.
    {2, {Run(9, 18, 33, 0), RunOn(33, 100)}},
    // 2: the pen path: the bowl, the quarter circle down to the left, the
    // stem and the base line.
    {4,
     {Arc(30, 30, 30, 30, -135, 90, kTenthOfARadian), Arc(30, 90, 30, 30, -90, -180, kTenthOfARadian),
      Run(0, 90, 0, 100), RunOn(60, 100)},
     FigureEnd::kAsThePenPath},
    // 3: the 2's bowl, a little smaller, turned in at the waist, and a
    // larger one below that ends where the upper one begins.
    {2, {Arc(30, 24, 27, 24, -145, 110, kTenthOfARadian), Arc(30, 73, 30, 27, -110, 145, kTenthOfARadian)}},
    // 4: up the stem from its foot, down the diagonal and across; the bar
    // ends just past the stem.
    {3, {Run(42, 100, 42, 0), RunOn(0, 66), RunOn(48, 66)}},
    // 5: the bar from the right, down the left, and the bowl.
    {3, {Run(54, 0, 9, 0), RunOn(6, 45), Arc(24, 70, 30, 30, -124, 125, kTenthOfARadian)}},
    // 6: from the top on the right down the left side into the loop, the
    // 2's bowl, all the way round.
    {2, {Arc(60, 70, 60, 70, -95, -180, 4), Arc(30, 70, 30, 30, 180, -180, kTenthOfARadian)}},
    // 7: the bar, then the stem, which steepens until it stands upright on
    // the base line.
    {3, {Run(3, 0, 60, 0), Arc(132, 100, 102, 141, -135, -180, 2), RunOn(30, 100)}},
    // 8: the upper loop from its upper left, across the waist, round the
    // lower loop, back up and round the upper one to where it began.
    {5,
     {Arc(30, 24, 24, 24, -150, -210, kTenthOfARadian), RunOn(54, 60), Arc(30, 74, 27, 27, -30, 210, kTenthOfARadian),
      RunOn(51, 36), Arc(30, 24, 24, 24, 30, -150, kTenthOfARadian)}},
    // 9: the 6 turned about: the loop from its right side up and round, then
    // the stem down into the tail.
    {2, {Arc(30, 30, 30, 30, 0, -360, kTenthOfARadian), Arc(0, 30, 60, 70, 0, 84, 4)}},
}};
// clang-format on

}  // namespace newyear
