// Launch and flight of the comets; writers in flight share both operations.
#pragma once

#include "core/scene/Scene.h"

namespace newyear {

// Fills x, y, vx, vy of a new comet entering at the left or right edge.
void LaunchComet(RandomSource& random, Body& body);

// x := x + vx, then y := y + vy: one move step of a comet or of a writer in flight.
void AddVelocity(Body& body);
// The same as it reads, in extended precision with each sum stored; the
// tests hold AddVelocity to it.
void AddVelocityPlain(Body& body);

// Retires the comet in `slot` when it is far off screen, refilling the slot
// from the end of the list, otherwise moves it one step.
void MoveBody(Scene& scene, std::int32_t slot);

}  // namespace newyear
