// The icon for the sizes where the written greeting cannot be read (16 to 32
// pixels): the show's numeral 2 alone, drawn along its own pen path in the
// colours of a writer's glowing trail, the comet's tail it flew in on
// trailing from where the pen set down, and the bright nib at its end; on
// black inside a rounded square.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "IconPixels.h"
#include "core/scene/Scene.h"

namespace newyear::icons {

// n x n RGBA pixels, row after row, of the numeral traced by `penPath`
// (x 0..60, y 0..100 in screen pixels) by a writer that flew in along
// `flight` (screen pixels per frame), in a square with corners rounded by
// cornerRadius * n.
std::vector<std::uint8_t> SmallIconPixels(std::span<const Point> penPath, Vec2 flight, int n, double cornerRadius);

}  // namespace newyear::icons
