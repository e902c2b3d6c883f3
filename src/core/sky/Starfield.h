// Two hundred fixed stars that twinkle by walking their colour ramps.
#pragma once

#include "core/scene/Scene.h"

namespace newyear {

void InitStar(RandomSource& random, Star& star);
// Each star plotted in its colour, the higher index winning (PlotStars), and
// then each moved one step along its ramp, turning at the ramp's ends
// (TwinkleStars): nothing the frame draws between the two reads the stars,
// so one pass over them does both.
void PlotAndTwinkleStars(Scene& scene);

}  // namespace newyear
