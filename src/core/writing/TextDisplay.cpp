#include "core/writing/TextDisplay.h"

#include <span>

#include "core/scene/FrameBuffer.h"
#include "core/scene/Palette.h"

namespace newyear {

namespace {

// Every pixel in its order, one draw each. The frame overlaps neither the
// text nor the random source, so a store into it need not reload them.
template <typename Color>
void DrawEach(RandomSource& random, std::uint8_t* __restrict frame, std::span<const TextPixel> pixels, Color color) {
  for (const TextPixel& p : pixels) PutPixel(frame, p.x, p.y, color(p.lettering, random));
}

}  // namespace

void DrawTextPixels(const Scene& scene, RandomSource& random) {
  const std::int32_t count = scene.textPixelCount;
  const std::span<const TextPixel> pixels(scene.textPixels.begin(), static_cast<std::size_t>(count > 0 ? count : 0));
  if (scene.sparkling) {
    // Sparkle: each pixel at a random entry from the bottom of its ramp, the
    // range shrinking with the countdown.
    const auto countdown = static_cast<std::uint16_t>(scene.sparkleCountdown);
    DrawEach(random, scene.backBuffer, pixels, [countdown](bool lettering, RandomSource& r) {
      return static_cast<std::uint8_t>((lettering ? kGreyRamp : kGreenRamp) + r.Random(countdown));
    });
  } else {
    // Shimmer: each pixel a little below the top of its ramp.
    DrawEach(random, scene.backBuffer, pixels, [](bool lettering, RandomSource& r) {
      return static_cast<std::uint8_t>((lettering ? kGreyRamp + 15 : kGreenRamp + 15) - r.Random(10));
    });
  }
}

}  // namespace newyear
