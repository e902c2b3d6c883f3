// Drawing a body as a comet: 81 three-pixel marks laid back from the head.
#pragma once

#include <array>
#include <cstdint>

#include "core/scene/FrameBuffer.h"
#include "core/scene/Scene.h"

namespace newyear {

inline constexpr std::int32_t kTailSteps = 81;

// One step of the tail: the step position t as the accumulating Real6 loop
// holds it, and the colour offset floor(1.5 t). Every comet and every trail
// seed walks the same 81 values, so they are worked out once.
struct TailStep {
  Real6 t;
  std::int32_t fade = 0;
};
const std::array<TailStep, kTailSteps>& TailSteps();

namespace detail {

// The column (or row) a coordinate lands on once stored as a Real6: its
// integer part when the stored value lies in [0, limit), otherwise -1.
inline std::int32_t ClippedCell(Extended v, std::int32_t limit) {
  // A store moves a value by less than a millionth of a unit here, so values
  // a whole unit outside [0, limit) are off screen before any rounding.
  if (v < Extended(-1) || !(v < Extended(limit + 1))) return -1;
  const Extended::Parts p = Real6::RoundedParts(v);
  if (p.significand == 0) return 0;
  if (p.negative) return -1;
  if (p.exponent < 0) return 0;    // 0 < value < 1
  if (p.exponent > 15) return -1;  // far beyond any screen bound
  const auto cell = static_cast<std::int32_t>(p.significand >> (63 - p.exponent));
  return cell < limit ? cell : -1;
}

inline constexpr std::int32_t kClipColumns = 320;
inline constexpr std::int32_t kClipRows = 199;  // the bottom row is never plotted through PlotClipped

// Plots at the cells that (column, row) land on once stored as Real6, when
// both are on screen; the row is rounded only when the column is on screen.
inline void PlotCell(std::uint8_t* frame, Extended column, Extended row, std::uint8_t color) {
  const std::int32_t x = ClippedCell(column, kClipColumns);
  if (x < 0) return;
  const std::int32_t y = ClippedCell(row, kClipRows);
  if (y < 0) return;
  PutPixel(frame, x, y, color);
}

}  // namespace detail

// Plots one pixel at the integer parts of (column, row) when it lies in
// columns 0..319 and rows 0..198; anything else is dropped.
inline void PlotClipped(Scene& scene, Real6 column, Real6 row, std::uint8_t color) {
  detail::PlotCell(scene.backBuffer, column, row, color);
}

// The same for a whole-numbered point, which converts to Real6 exactly: the
// bound tests are integer tests.
inline void PlotClipped(std::uint8_t* frame, Point p, std::uint8_t color) {
  if (p.x < 0 || p.x >= detail::kClipColumns || p.y < 0 || p.y >= detail::kClipRows) return;
  PutPixel(frame, p.x, p.y, color);
}

// Makes exactly 81 Random(2) draws and 243 PlotClipped calls.
void DrawComet(Scene& scene, const Body& body);

}  // namespace newyear
