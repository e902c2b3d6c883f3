#include "core/writing/TextDisplay.h"

#include <array>
#include <cstddef>

#include "core/scene/FrameBuffer.h"

namespace newyear {

namespace {

// Every pixel in its order, one draw each, from the flat offsets and ramp
// tops so that a pixel is two loads, its draw's result and a store. The frame
// overlaps neither those arrays nor the random source, so a store into it
// need not reload them. The draws do not depend on the pixels, so they are
// worked out eight at a time from one state; the rest one by one.
template <typename Color>
void DrawEach(RandomSource& random, std::uint8_t* __restrict frame, const std::uint16_t* __restrict offsets,
              const std::uint8_t* __restrict tops, std::size_t count, Color color) {
  constexpr std::size_t kBlock = 8;
  std::size_t k = 0;
  for (; k + kBlock <= count; k += kBlock) {
    const std::array<std::uint32_t, kBlock> states = random.NextStates<kBlock>();
    for (std::size_t j = 0; j < kBlock; ++j) frame[offsets[k + j]] = color(tops[k + j], states[j]);
  }
  for (; k < count; ++k) frame[offsets[k]] = color(tops[k], random.NextStates<1>()[0]);
}

}  // namespace

void DrawTextPixels(const Scene& scene, RandomSource& random) {
  const std::int32_t count = scene.textPixelCount;
  if (count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  const std::uint16_t* const offsets = scene.textOffsets.begin();
  const std::uint8_t* const tops = scene.textRampTops.begin();
  if (scene.sparkling) {
    // Sparkle: each pixel at a random entry from the bottom of its ramp, the
    // range shrinking with the countdown.
    const auto countdown = static_cast<std::uint16_t>(scene.sparkleCountdown);
    DrawEach(random, scene.backBuffer, offsets, tops, n, [countdown](std::uint8_t top, std::uint32_t state) {
      return static_cast<std::uint8_t>(top - 15 + RandomSource::Scale(state, countdown));
    });
  } else {
    // Shimmer: each pixel a little below the top of its ramp.
    DrawEach(random, scene.backBuffer, offsets, tops, n, [](std::uint8_t top, std::uint32_t state) {
      return static_cast<std::uint8_t>(top - RandomSource::Scale(state, 10));
    });
  }
}

}  // namespace newyear
