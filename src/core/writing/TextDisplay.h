// The written greeting: every deposited pixel redrawn each frame, shimmering,
// or in the finale sparkling down its ramp to black.
#pragma once

#include "core/scene/Palette.h"
#include "core/scene/Scene.h"

namespace newyear {

// Appends a pixel to the written text, with its frame offset and ramp beside it.
inline void AddTextPixel(Scene& scene, TextPixel pixel) {
  const std::int32_t k = ++scene.textPixelCount;
  scene.textPixels[k] = pixel;
  scene.textOffsets[k] = static_cast<std::uint16_t>(pixel.x + kScreenWidth * pixel.y);
  scene.textRampTops[k] = static_cast<std::uint8_t>((pixel.lettering ? kGreyRamp : kGreenRamp) + 15);
}

void DrawTextPixels(const Scene& scene, RandomSource& random);

}  // namespace newyear
