// The written greeting: every deposited pixel redrawn each frame, shimmering,
// or in the finale sparkling down its ramp to black.
#pragma once

#include "core/scene/Scene.h"

namespace newyear {

void DrawTextPixels(const Scene& scene, RandomSource& random);

}  // namespace newyear
