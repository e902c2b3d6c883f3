#include "core/show/FrameSequencer.h"

#include "core/scene/FrameBuffer.h"
#include "core/sky/CometRendering.h"
#include "core/sky/Comets.h"
#include "core/sky/Starfield.h"
#include "core/writing/TextDisplay.h"
#include "core/writing/WriterTable.h"
#include "core/writing/Writers.h"

namespace newyear {

namespace {

// The comparison is strict: with n = 10 the answer turns true at 11 elapsed ticks.
bool MoreThanTicksSince(const Scene& scene, std::int32_t stored, std::int32_t n) {
  return TicksSince(scene.TickCount(), stored) > n;
}

void CometLaunch(Scene& scene) {
  // Drawn in every frame, whether or not a launch can happen.
  const std::int32_t r = scene.random.Random(kCometGapDraw);
  if (MoreThanTicksSince(scene, scene.cometTimer, kCometLaunchGap - r) && scene.cometCount < kCometCapacity) {
    ++scene.cometCount;
    LaunchComet(scene.random, scene.comets[scene.cometCount]);
    scene.cometTimer = scene.TickCount();
  }
}

void LaunchWriter(Scene& scene) {
  if (!(MoreThanTicksSince(scene, scene.launchTimer, kWriterLaunchGap) && scene.writerCount < kWriterCount)) return;
  scene.launchTimer = scene.TickCount();
  ++scene.writerCount;
  const std::int32_t k = scene.writerCount;
  scene.arrived[k] = false;
  Body& writer = scene.writers[k];
  // Only the draws of this call matter; the launch set replaces what it stored.
  LaunchComet(scene.random, writer);
  const WriterLaunch& row = WriterRowOf(k).launch;
  writer.x = row.x;
  writer.y = row.y;
  writer.vx = row.vx;
  writer.vy = row.vy;
  writer.color = row.color;
}

void DrawComets(Scene& scene) {
  const std::int32_t count = scene.cometCount;
  for (std::int32_t k = 1; k <= count; ++k) DrawComet(scene.random, scene.backBuffer, scene.comets[k]);
}

void DrawWriters(Scene& scene) {
  const std::int32_t count = scene.writerCount;
  for (std::int32_t k = 1; k <= count; ++k) DrawWriterInFlight(scene, k);
}

void MoveComets(Scene& scene) {
  // The bound is re-read: a retirement shortens the running loop, and the
  // comet moved into a retired slot waits for the next frame.
  for (std::int32_t slot = 1; slot <= scene.cometCount; ++slot) MoveBody(scene, slot);
}

// True when the sparkle has run out and the show reset was done.
bool SparkleClock(Scene& scene) {
  if (!(scene.sparkling && MoreThanTicksSince(scene, scene.sparkleTimer, kSparkleGap))) return false;
  scene.sparkleTimer = scene.TickCount();
  --scene.sparkleCountdown;
  if (scene.sparkleCountdown != 0) return false;
  ShowReset(scene);
  return true;
}

void FinaleStart(Scene& scene) {
  // The finale waits for the last writer.
  if (!scene.finaleStarted && scene.departed[kWriterCount]) {
    scene.finaleStarted = true;
    scene.finaleTimer = scene.TickCount();
  }
}

void SparkleStart(Scene& scene) {
  if (scene.finaleStarted && !scene.sparkling && MoreThanTicksSince(scene, scene.finaleTimer, kFinalePause)) {
    scene.sparkling = true;
    scene.sparkleTimer = scene.TickCount();
    scene.sparkleCountdown = kSparkleCounts;
  }
}

}  // namespace

void WaitTicksSince(Scene& scene, std::int32_t n) {
  for (;;) {
    if (TicksSince(scene.TickCount(), scene.frameStart) > n) return;
    scene.platform->IdleUntilTick(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(scene.frameStart) + static_cast<std::uint32_t>(n) + 1U));
  }
}

void ShowReset(Scene& scene) {
  for (std::int32_t k = 1; k <= kWriterCount; ++k) {
    scene.departed[k] = false;
    scene.finished[k] = false;
    scene.arrived[k] = false;
  }
  // The first writer of the new cycle waits more than 10 ticks from here.
  scene.launchTimer = scene.TickCount();
  scene.writerCount = 0;
  scene.textPixelCount = 0;
  scene.sparkling = false;
  scene.finaleStarted = false;
}

FrameEvents FrameStep(Scene& scene, std::optional<std::int32_t> restartTick) {
  FrameEvents events;
  scene.frameStart = scene.TickCount();
  CometLaunch(scene);
  LaunchWriter(scene);
  ClearBuffer(scene, 0);
  // The stars twinkle after the comets and writers are drawn, which do not
  // read them: the twinkle is done in the pass that plots them.
  PlotAndTwinkleStars(scene);
  DrawTextPixels(scene, scene.random);
  DrawComets(scene);
  DrawWriters(scene);
  MoveComets(scene);
  StepWriters(scene);
  events.showReset = SparkleClock(scene);
  if (restartTick && TicksSince(scene.frameStart, *restartTick) >= 0) {
    if (!events.showReset) ShowReset(scene);
    events.restarted = true;
  }
  FinaleStart(scene);
  SparkleStart(scene);
  WaitRetrace(scene);
  PresentBuffer(scene);
  return events;
}

void RunFrame(Scene& scene) {
  FrameStep(scene);
  WaitTicksSince(scene, 0);
}

}  // namespace newyear
