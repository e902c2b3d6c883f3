// The seven scripted writers: flight as comets, arrival, and the per-frame
// stepping that writes the greeting.
#pragma once

#include <cstdint>

#include "core/scene/Scene.h"

namespace newyear {

// Draws writer n as a comet while it has not arrived.
void DrawWriterInFlight(Scene& scene, std::int32_t n);

// Runs the flight, writing and departure steps of every launched writer.
void StepWriters(Scene& scene);

// One step of writer n: a flight step before arrival, a writing or departing step after.
void UpdateWriter(Scene& scene, std::int32_t n);

}  // namespace newyear
