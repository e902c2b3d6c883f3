/*
 * Plots stars and steps their colours in separate passes over entries 1 to starCount; index 0 is
 * never read.
 */
#include "support/PlainStars.h"

#include "core/scene/FrameBuffer.h"
#include "core/scene/Palette.h"

namespace newyear {

void PlotStars(const Scene& scene) {
  for (std::int32_t k = 1; k <= scene.starCount; ++k) {
    const Star& star = scene.stars[k];
    PutPixel(scene.backBuffer, star.x, star.y, star.color);
  }
}

void TwinkleStars(Scene& scene) {
  for (std::int32_t k = 1; k <= scene.starCount; ++k) {
    Star& star = scene.stars[k];
    for (const std::uint8_t ramp : {kGreyRamp, kYellowRamp, kRedRamp, kGreenRamp}) {
      if (star.color == ramp) star.step = 1;
      // Set before the colour moves, so a star at the top steps down at once.
      if (star.color == RampTop(ramp)) star.step = -1;
    }
    star.color = static_cast<std::uint8_t>(star.color + star.step);
  }
}

}  // namespace newyear
