#include "core/writing/Writers.h"

#include "core/sky/CometRendering.h"
#include "core/sky/Comets.h"
#include "core/writing/WriterTable.h"
#include "core/writing/Writing.h"

namespace newyear {

namespace {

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
  const WriterRow& row = WriterRowOf(n);
  const WriterArrival& arrival = row.arrival;
  if (!(Extended(writer.x) >= Extended(arrival.threshold))) return;
  if (row.yearPlace != 0 && scene.digitsArriveAtTheirStart) {
    // Another year's figures stand elsewhere and begin elsewhere: the writer
    // stops where its pen starts, so that its arrival marks lie on the figure.
    const Point start = FigureStart(scene, n);
    writer.x = start.x;
    writer.y = start.y;
  } else {
    writer.x = arrival.x;
    if (!arrival.keepsY) writer.y = arrival.y;
  }
  // The pen starts its figure: an ellipse at the bottom, a point list at its first point.
  switch (FigureOf(scene, n).figure.kind) {
    case FigureKind::kEllipse: writer.heading = constants::kThreeHalfPi; break;
    case FigureKind::kPointList: writer.color = 1; break;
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
    // Fixed before the first call.
    if (!scene.arrived[n]) {
      UpdateWriter(scene, n);
      continue;
    }
    // Writing steps only, all of them: a step never clears `arrived`. Each
    // but the last is followed at once by the next, which plots most of its
    // trail again (see WritingStep).
    const std::int32_t calls = WriterRowOf(n).stepsPerFrame;
    if (calls <= 0) continue;
    for (std::int32_t call = 1; call < calls; ++call) WritingStep(scene, n, TrailDraw::kOldestOnly);
    WritingStep(scene, n, TrailDraw::kWhole);
  }
}

}  // namespace newyear
