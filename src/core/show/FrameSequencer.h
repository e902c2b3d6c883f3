// One frame of the show and the clocks of its timeline.
#pragma once

#include <cstdint>

#include "core/scene/Scene.h"

namespace newyear {

// One show cycle at one frame per tick: from the first frame up to and
// including the frame of the show reset.
inline constexpr std::int64_t kShowCycleLastFrame = 235;

// Returns once more than n ticks have passed since frameStart.
void WaitTicksSince(Scene& scene, std::int32_t n);

// One frame up to its presentation: RunFrame without the closing wait. It
// never waits for the clock, so a back end that owns its loop (a browser's
// animation callback) calls it once a new tick has begun.
void FrameStep(Scene& scene);

// The frame as the show has it: FrameStep, then WaitTicksSince(0).
void RunFrame(Scene& scene);

// The narrow reset at the end of each cycle: writers and text start over,
// stars and comets carry on.
void ShowReset(Scene& scene);

}  // namespace newyear
