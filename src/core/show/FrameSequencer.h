// One frame of the show and the clocks of its timeline.
#pragma once

#include <cstdint>
#include <optional>

#include "core/scene/Scene.h"

namespace newyear {

// One show cycle at one frame per tick: from the first frame up to and
// including the frame of the show reset.
inline constexpr std::int64_t kShowCycleLastFrame = 235;

// The show's schedule, in ticks of the timer: each clock acts once more than
// its gap has passed since it last did.
inline constexpr std::int32_t kCometLaunchGap = 20;  // less a draw of Random(kCometGapDraw), per comet
inline constexpr std::int32_t kCometGapDraw = 5;
inline constexpr std::int32_t kWriterLaunchGap = 10;  // per writer
inline constexpr std::int32_t kFinalePause = 60;      // from the last writer's departure to the sparkle
inline constexpr std::int32_t kSparkleGap = 2;        // per count of the sparkle
inline constexpr std::int32_t kSparkleCounts = 15;    // the sparkle's length, ending in the show reset

// Returns once more than n ticks have passed since frameStart.
void WaitTicksSince(Scene& scene, std::int32_t n);

// What happened to the show's cycle in a frame.
struct FrameEvents {
  bool showReset = false;  // the sparkle ran out: a cycle ended as the show ends it
  bool restarted = false;  // the cycle asked for by a restart tick began
};

// One frame up to its presentation: RunFrame without the closing wait. It
// never waits for the clock, so a back end that owns its loop (a browser's
// animation callback) calls it once a new tick has begun.
//
// With `restartTick`, a frame that begins in that tick or later starts a new
// cycle: the show reset is done where the sparkle clock would do it, so the
// frame draws, draws at random and moves stars and comets exactly as it
// would without, and only the writers and the text start over.
FrameEvents FrameStep(Scene& scene, std::optional<std::int32_t> restartTick = std::nullopt);

// The frame as the show has it: FrameStep, then WaitTicksSince(0).
void RunFrame(Scene& scene);

// The narrow reset at the end of each cycle: writers and text start over,
// stars and comets carry on.
void ShowReset(Scene& scene);

}  // namespace newyear
