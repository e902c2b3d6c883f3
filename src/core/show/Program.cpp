/*
 * Runs the show from the request for the frame block to the return to text mode. RunProgram calls
 * StartProgram once, then MainLoopPass until it returns false. MainLoopPass relies on the
 * platform, frame and start values StartProgram put in the scene, while ShowRun carries the
 * restart cue and cycle count between passes.
 */
#include "core/show/Program.h"

#include <optional>
#include <string>

#include "core/scene/FrameBuffer.h"
#include "core/scene/Palette.h"
#include "core/show/FrameSequencer.h"
#include "core/sky/Starfield.h"
#include "core/writing/DigitFigures.h"
#include "core/writing/Glyphs.h"
#include "core/writing/PenPath.h"
#include "core/writing/Writing.h"

namespace newyear {

namespace {

template <std::size_t N>
void CopyGlyph(Glyph& target, const std::array<Point, N>& source) {
  // The target counts from 1, so source[0] goes to target[1].
  for (std::size_t k = 0; k < N; ++k) target[static_cast<std::int32_t>(k + 1)] = source[k];
}

// Drops the folders, so "a/b.cpp" and 12 give "b.cpp:12" wherever the source was built.
std::string CodeLocation(const char* file, int line) {
  std::string name = file;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return name + ":" + std::to_string(line);
}

}  // namespace

// The arrived, finished and departed flags are left as they are, which is why the scene must be
// fresh. The platform must be set already, since the palette and clocks use it.
void InitScene(Scene& scene, std::int32_t year) {
  scene.finaleStarted = false;
  scene.sparkling = false;
  BuildPenPath(scene);
  BuildDigitPaths(scene, year);
  PrepareHeadingTurns();  // no frame pays for a cosine
  scene.glyphLengths[1] = static_cast<std::int32_t>(glyph1.size());
  scene.glyphLengths[2] = static_cast<std::int32_t>(glyph2.size());
  scene.glyphLengths[3] = static_cast<std::int32_t>(glyph3.size());
  CopyGlyph(scene.glyphs[1], glyph1);
  CopyGlyph(scene.glyphs[2], glyph2);
  CopyGlyph(scene.glyphs[3], glyph3);
  scene.starCount = kStarCapacity;
  const std::int32_t count = scene.starCount;
  for (std::int32_t k = 1; k <= count; ++k) InitStar(scene.random, scene.stars[k]);
  InitPalette(scene);
  scene.cometCount = 0;
  scene.cometTimer = scene.TickCount();
  scene.writerCount = 0;
  scene.launchTimer = scene.TickCount();
  scene.textPixelCount = 0;
}

bool StartProgram(Scene& scene, Platform& platform, std::int32_t year) {
  scene.platform = &platform;
  std::uint8_t* block = platform.AllocateFrameBlock(kFrameBlockBytes);
  // Must stay on the line right after the request, or the error names the wrong line.
  const int requestLine = __LINE__ - 1;  // the error names the line of the request
  if (block == nullptr) {
    platform.WriteConsoleLine("Runtime error " + std::to_string(kExitHeapOverflow) + " at " +
                              CodeLocation(__FILE__, requestLine) + ".");
    return false;
  }
  scene.backBuffer = PlaceFrameInBlock(block);
  EnterGraphicsMode(scene);
  InitScene(scene, year);
  return true;
}

bool MainLoopPass(Scene& scene, ShowRun& run) {
  Platform& platform = *scene.platform;
  const bool cyclesOver = run.cycles > 0 && run.cyclesEnded >= run.cycles;
  if (!cyclesOver && !platform.KeyWaiting()) {
    const FrameEvents events = FrameStep(scene, run.restartTick ? std::optional(run.restartTick()) : std::nullopt);
    // Cycles count once the asked-for cycle has begun; the one its start cuts
    // short (or ends in the same frame) is not one of them.
    if (events.restarted) {
      // If the cue stayed, later frames would also begin at or after a fixed tick, and each would
      // reset the writers and text again.
      run.restartTick = nullptr;
    } else if (events.showReset && !run.restartTick) {
      ++run.cyclesEnded;
    }
    return true;
  }
  while (platform.KeyWaiting()) platform.ReadKey();
  // Reached only after the waiting keys are drained, so none of them is left for whatever reads
  // the keyboard next.
  LeaveGraphicsMode(scene);
  return false;
}

int RunProgram(Scene& scene, Platform& platform, std::int32_t year, ShowRun& run) {
  // Graphics mode was not entered on this path, so there is nothing to leave.
  if (!StartProgram(scene, platform, year)) return kExitHeapOverflow;
  // Each pass with the frame's closing wait, so that each runs RunFrame.
  while (MainLoopPass(scene, run)) WaitTicksSince(scene, 0);
  return kExitOk;
}

}  // namespace newyear
