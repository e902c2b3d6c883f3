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

}  // namespace newyear
