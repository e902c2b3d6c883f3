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

inline constexpr std::int32_t kClipColumns = 320;
inline constexpr std::int32_t kClipRows = 199;  // the bottom row is never plotted through PlotClipped

// Plots at the cells that (column, row) land on once stored as Real6, when
// both are on screen; the row is rounded only when the column is on screen.
inline void PlotCell(std::uint8_t* frame, Extended column, Extended row, std::uint8_t color) {
  const std::int32_t x = Real6::TruncInRange(column, kClipColumns);
  if (x < 0) return;
  const std::int32_t y = Real6::TruncInRange(row, kClipRows);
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

// Makes exactly 81 Random(2) draws and 243 PlotClipped calls into the frame.
// The frame overlaps neither the random source nor the body, so a store into
// it need not reload them.
void DrawComet(RandomSource& random, std::uint8_t* __restrict frame, const Body& body);

}  // namespace newyear
