// Writing and departure: each step of an arrived writer leaves the previous
// nib behind as text pixels, draws the glowing trail, records the current nib
// and moves the pen along the writer's figure, or off to the right once the
// figure is complete.
#pragma once

#include <cstdint>

#include "core/scene/Scene.h"

namespace newyear {

// One writing or departing step of arrived writer n.
void WritingStep(Scene& scene, std::int32_t n);

// The writing steps that deposit text pixels for writer n's figure in this
// scene: one per pen position (the ellipse's heading takes 126).
std::int32_t FigureSteps(const Scene& scene, std::int32_t n);

// The text pixels one show cycle deposits: three per writing step of each
// writer (2370 for the greeting of 2000).
std::int32_t CycleTextPixels(const Scene& scene);

}  // namespace newyear
