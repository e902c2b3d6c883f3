#include "core/writing/Writers.h"

#include <array>

#include "core/sky/CometRendering.h"
#include "core/sky/Comets.h"

namespace newyear {

namespace {

// Where each writer stops: the x threshold and snapped position of its figure's start.
struct Arrival {
  std::int32_t threshold;
  std::int32_t x;
  bool keepsY;  // writers 1-3 keep the row they arrive on
  std::int32_t y;
};

constexpr std::array<Arrival, kWriterCount> kArrivals = {{
    {250, 250, true, 0},
    {200, 200, true, 0},
    {150, 150, true, 0},
    {60, 60, false, 60},
    {84, 84, false, 19},
    {125, 125, false, 30},
    {98, 98, false, 165},
}};

// The trail a writer brings in: the comet tail it flew with, sampled at the
// same 81 tenths of a flight step in the arrowhead pattern of a comet mark.
void SeedTrail(Body& writer, Trail& trail) {
  std::int32_t m = 0;
  for (const TailStep& step : TailSteps()) {
    const Extended x = writer.x - writer.vx * step.t;
    const Extended y = writer.y - writer.vy * step.t;
    trail[3 * m + 1] = Point{static_cast<std::int16_t>(Trunc(x)), static_cast<std::int16_t>(Trunc(y))};
    trail[3 * m + 2] = Point{static_cast<std::int16_t>(Trunc(x + 1)), static_cast<std::int16_t>(Trunc(y + 1))};
    trail[3 * m + 3] = Point{static_cast<std::int16_t>(Trunc(x + 1)), static_cast<std::int16_t>(Trunc(y - 1))};
    ++m;
  }
}

void FlightStep(Scene& scene, std::int32_t n) {
  Body& writer = scene.writers[n];
  // A writer in flight never meets a retirement bound, so it is only moved.
  AddVelocity(writer);
  const Arrival& arrival = kArrivals[static_cast<std::size_t>(n - 1)];
  if (!(Extended(writer.x) >= Extended(arrival.threshold))) return;
  writer.x = arrival.x;
  if (arrival.keepsY) {
    writer.heading = constants::kThreeHalfPi;
  } else {
    writer.y = arrival.y;
    writer.color = 1;
  }
  scene.arrived[n] = true;
  scene.finished[n] = false;
  SeedTrail(writer, scene.trails[n]);
}

}  // namespace

void DrawWriterInFlight(Scene& scene, std::int32_t n) {
  if (!scene.arrived[n]) DrawComet(scene.random, scene.backBuffer, scene.writers[n]);
}

void UpdateWriter(Scene& scene, std::int32_t n) {
  if (scene.arrived[n]) {
    WritingStep(scene, n);
  } else {
    FlightStep(scene, n);
  }
}

void StepWriters(Scene& scene) {
  // The bound is re-read before every visit.
  for (std::int32_t n = 1; n <= scene.writerCount; ++n) {
    if (scene.arrived[n] && scene.finished[n] && scene.departed[n]) continue;
    std::int32_t calls = 1;
    if (scene.arrived[n]) calls = n <= 4 ? 10 : 5;
    for (std::int32_t call = 0; call < calls; ++call) UpdateWriter(scene, n);
  }
}

}  // namespace newyear
