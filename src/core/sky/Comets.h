// Launch and flight of the comets; writers in flight share both operations.
#pragma once

#include "core/scene/Scene.h"

namespace newyear {

// Fills x, y, vx, vy of a new comet entering at the left or right edge.
void LaunchComet(RandomSource& random, Body& body);

// Retires comets[scene.i] when it is far off screen (refilling its slot from
// the end of the list), otherwise adds the velocity to the position.
void MoveBody(Scene& scene, Body& body);

}  // namespace newyear
