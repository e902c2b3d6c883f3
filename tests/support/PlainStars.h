// The stars' two rules as the show states them, one pass each and the
// twinkle by comparisons, for checking the frame's fused pass and its lookup.
#pragma once

#include "core/scene/Scene.h"

namespace newyear {

void PlotStars(const Scene& scene);
void TwinkleStars(Scene& scene);

}  // namespace newyear
