// Drawing a body as a comet: 81 three-pixel marks laid back from the head.
#pragma once

#include <cstdint>

#include "show/Scene.h"

namespace newyear {

inline constexpr std::int32_t kTailSteps = 81;

// Plots one pixel at the integer parts of (column, row) when it lies in
// columns 0..319 and rows 0..198; anything else is dropped.
void PlotClipped(Scene& scene, Real6 column, Real6 row, std::uint8_t color);

// Makes exactly 81 Random(2) draws and 243 PlotClipped calls.
void DrawComet(Scene& scene, const Body& body);

}  // namespace newyear
