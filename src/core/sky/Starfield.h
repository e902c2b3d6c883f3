// Two hundred fixed stars that twinkle by walking their colour ramps.
#pragma once

#include "core/scene/Scene.h"

namespace newyear {

void InitStar(RandomSource& random, Star& star);
void PlotStars(const Scene& scene);
void TwinkleStars(Scene& scene);

}  // namespace newyear
