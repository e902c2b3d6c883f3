/*
 * Plots the text pixels in order with one random draw each in either mode, walking the shared
 * 1-based index scene.i, which ends at count + 1.
 */
#include "writing/TextDisplay.h"

#include "display/FrameBuffer.h"
#include "display/Palette.h"

namespace newyear {

void DrawTextPixels(Scene& scene) {
  const std::int32_t count = scene.textPixelCount;
  const bool sparkle = scene.sparkling;
  const auto countdown = static_cast<std::uint16_t>(scene.sparkleCountdown);
  for (scene.i = 1; scene.i <= count; ++scene.i) {
    const TextPixel& p = scene.textPixels[scene.i];
    std::uint8_t color = 0;
    if (sparkle) {
      color = static_cast<std::uint8_t>((p.lettering ? kGreyRamp : kGreenRamp) + scene.Random(countdown));
    } else {
      // Random(10) gives 0 to 9, so steady text uses ramp offsets 15 down to 6.
      color = static_cast<std::uint8_t>((p.lettering ? kGreyRamp + 15 : kGreenRamp + 15) - scene.Random(10));
    }
    PutPixel(scene, p.x, p.y, color);
  }
}

}  // namespace newyear
