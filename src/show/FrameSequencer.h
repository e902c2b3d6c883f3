// One frame of the show and the clocks of its timeline.
#pragma once

#include "show/Scene.h"

namespace newyear {

void RunFrame(Scene& scene);

// The narrow reset at the end of each cycle: writers and text start over,
// stars and comets carry on.
void ShowReset(Scene& scene);

}  // namespace newyear
