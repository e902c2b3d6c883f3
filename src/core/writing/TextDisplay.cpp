#include "core/writing/TextDisplay.h"

#include "core/scene/FrameBuffer.h"
#include "core/scene/Palette.h"

namespace newyear {

void DrawTextPixels(const Scene& scene, RandomSource& random) {
  const std::int32_t count = scene.textPixelCount;
  std::uint8_t* const frame = scene.backBuffer;
  const TextPixel* p = scene.textPixels.begin();
  const TextPixel* const end = p + (count > 0 ? count : 0);
  if (scene.sparkling) {
    // Sparkle: each pixel at a random entry from the bottom of its ramp, the
    // range shrinking with the countdown.
    const auto countdown = static_cast<std::uint16_t>(scene.sparkleCountdown);
    for (; p != end; ++p) {
      const auto color = static_cast<std::uint8_t>((p->lettering ? kGreyRamp : kGreenRamp) + random.Random(countdown));
      PutPixel(frame, p->x, p->y, color);
    }
  } else {
    // Shimmer: each pixel a little below the top of its ramp.
    for (; p != end; ++p) {
      const auto color = static_cast<std::uint8_t>((p->lettering ? kGreyRamp + 15 : kGreenRamp + 15) - random.Random(10));
      PutPixel(frame, p->x, p->y, color);
    }
  }
}

}  // namespace newyear
