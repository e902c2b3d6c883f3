// The program from start to end: frame block, graphics mode, start-up, one
// frame after another until a key waits, key drain, text mode.
#pragma once

#include <cstdint>

#include "machine/Platform.h"
#include "core/scene/Scene.h"

namespace newyear {

inline constexpr int kExitOk = 0;
inline constexpr int kExitHeapOverflow = 203;

// Sets every item of a fresh scene to its start value (stars, pen path,
// words, palette, counters, clocks).
void InitScene(Scene& scene);

// Steps up to the first frame: obtains the frame block, enters graphics mode
// and runs InitScene. On failure writes the run-time error line and returns false.
bool StartProgram(Scene& scene, Platform& platform);

// Runs frames while no key is waiting, then drains the keys and leaves graphics mode.
void RunMainLoopAndEnd(Scene& scene);

// The whole program on a fresh scene; returns the exit code.
int RunProgram(Scene& scene, Platform& platform);

}  // namespace newyear
