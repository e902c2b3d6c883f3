// Writing and departure: each step of an arrived writer leaves the previous
// nib behind as text pixels, draws the glowing trail, records the current nib
// and moves the pen along the writer's figure, or off to the right once the
// figure is complete.
#pragma once

#include <cstdint>

#include "core/scene/Scene.h"

namespace newyear {

// How much of the trail a step plots: all of it, or only the oldest triple
// when the same writer's next step follows at once and plots the rest again.
// The random source moves on by the same 243 draws either way.
enum class TrailDraw : std::uint8_t { kWhole, kOldestOnly };

// One writing or departing step of arrived writer n.
void WritingStep(Scene& scene, std::int32_t n, TrailDraw draw = TrailDraw::kWhole);

// Works out the cosines and sines of the headings the ellipse writers walk,
// so that no frame has to; start-up calls it.
void PrepareHeadingTurns();

// The cosine and sine a writing step uses for `heading`, for tests.
struct HeadingTurnValues {
  Extended cos;
  Extended sin;
};
HeadingTurnValues HeadingTurnOf(Extended heading);

// Where the pen of writer n's figure in this scene starts, on the screen:
// the bottom of an ellipse, the first point of a list.
Point FigureStart(const Scene& scene, std::int32_t n);

// The writing steps that deposit text pixels for writer n's figure in this
// scene: one per pen position (the ellipse's heading takes 126).
std::int32_t FigureSteps(const Scene& scene, std::int32_t n);

// The text pixels one show cycle deposits: three per writing step of each
// writer (2370 for the greeting of 2000).
std::int32_t CycleTextPixels(const Scene& scene);

}  // namespace newyear
