// One frame of the show and the clocks of its timeline.
#pragma once

#include "core/scene/Scene.h"

namespace newyear {

// Returns once more than n ticks have passed since frameStart.
void WaitTicksSince(Scene& scene, std::int32_t n);

void RunFrame(Scene& scene);

// The narrow reset at the end of each cycle: writers and text start over,
// stars and comets carry on.
void ShowReset(Scene& scene);

}  // namespace newyear
