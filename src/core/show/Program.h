// The program from start to end: frame block, graphics mode, start-up, one
// frame after another until a key waits, key drain, text mode.
#pragma once

#include <cstdint>
#include <functional>

#include "machine/Platform.h"
#include "core/scene/Scene.h"
#include "core/writing/Year.h"

namespace newyear {

inline constexpr int kExitOk = 0;
inline constexpr int kExitHeapOverflow = 203;

// Sets every item of a fresh scene to its start value (stars, pen path,
// the year's digits, words, palette, counters, clocks). The year (1000..9999)
// changes only the figures of the digit writers.
void InitScene(Scene& scene, std::int32_t year = kDefinedYear);

// Steps up to the first frame: obtains the frame block, enters graphics mode
// and runs InitScene. On failure writes the run-time error line and returns false.
bool StartProgram(Scene& scene, Platform& platform, std::int32_t year = kDefinedYear);

// What a run may ask besides the show itself; as it is made, nothing, and
// the show runs as it always has until a key ends it.
struct ShowRun {
  // A new cycle in the first frame that begins in the tick this gives or
  // later (see FrameStep). Asked again before every frame, so that a back end
  // that follows a wall clock follows it when it is set; dropped once that
  // cycle has begun. Empty: none.
  std::function<std::int32_t()> restartTick;
  // The show ends by itself after this many cycles, counted from the restart
  // when there is one (the cycles before it only fill the wait); 0: never.
  std::int64_t cycles = 0;
  std::int64_t cyclesEnded = 0;  // counted so far
};

// One pass of the main loop, for every back end: the key test, then
// FrameStep. When a key is waiting, or the run's cycles are over, drains the
// keys, leaves graphics mode and returns false instead. The pass does not
// wait for the next tick: a back end that owns its loop calls it once a new
// tick has begun.
bool MainLoopPass(Scene& scene, ShowRun& run);

// The whole program on a fresh scene, each pass followed by the frame's
// closing wait, as a back end that may block runs it; returns the exit code.
int RunProgram(Scene& scene, Platform& platform, std::int32_t year, ShowRun& run);

}  // namespace newyear
