// Two hundred fixed stars that twinkle by walking their colour ramps.
#pragma once

#include "core/scene/Scene.h"

namespace newyear {

void InitStar(RandomSource& random, Star& star);
void PlotStars(const Scene& scene);
void TwinkleStars(Scene& scene);
// PlotStars, and then at once TwinkleStars: nothing the frame draws between
// the two reads the stars, so one pass over them does both.
void PlotAndTwinkleStars(Scene& scene);

}  // namespace newyear
