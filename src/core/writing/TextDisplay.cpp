#include "core/writing/TextDisplay.h"

#include <array>
#include <span>

#include "core/scene/FrameBuffer.h"
#include "core/scene/Palette.h"

namespace newyear {

namespace {

// Every pixel in its order, one draw each. The frame overlaps neither the
// text nor the random source, so a store into it need not reload them. The
// draws do not depend on the pixels, so they are worked out eight at a time
// from one state; the rest one by one.
template <typename Color>
void DrawEach(RandomSource& random, std::uint8_t* __restrict frame, std::span<const TextPixel> pixels, Color color) {
  constexpr std::size_t kBlock = 8;
  std::size_t k = 0;
  for (; k + kBlock <= pixels.size(); k += kBlock) {
    const std::array<std::uint32_t, kBlock> states = random.NextStates<kBlock>();
    for (std::size_t j = 0; j < kBlock; ++j) {
      const TextPixel& p = pixels[k + j];
      PutPixel(frame, p.x, p.y, color(p.lettering, states[j]));
    }
  }
  for (; k < pixels.size(); ++k) {
    const TextPixel& p = pixels[k];
    PutPixel(frame, p.x, p.y, color(p.lettering, random.NextStates<1>()[0]));
  }
}

}  // namespace

void DrawTextPixels(const Scene& scene, RandomSource& random) {
  const std::int32_t count = scene.textPixelCount;
  const std::span<const TextPixel> pixels(scene.textPixels.begin(), static_cast<std::size_t>(count > 0 ? count : 0));
  if (scene.sparkling) {
    // Sparkle: each pixel at a random entry from the bottom of its ramp, the
    // range shrinking with the countdown.
    const auto countdown = static_cast<std::uint16_t>(scene.sparkleCountdown);
    DrawEach(random, scene.backBuffer, pixels, [countdown](bool lettering, std::uint32_t state) {
      return static_cast<std::uint8_t>((lettering ? kGreyRamp : kGreenRamp) + RandomSource::Scale(state, countdown));
    });
  } else {
    // Shimmer: each pixel a little below the top of its ramp.
    DrawEach(random, scene.backBuffer, pixels, [](bool lettering, std::uint32_t state) {
      return static_cast<std::uint8_t>((lettering ? kGreyRamp + 15 : kGreenRamp + 15) - RandomSource::Scale(state, 10));
    });
  }
}

}  // namespace newyear
