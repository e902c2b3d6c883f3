#include "core/writing/TextDisplay.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "core/scene/FrameBuffer.h"

namespace newyear {

namespace {

constexpr std::size_t kBlock = 8;

// Eight bytes from `bytes` on, the first in the lowest byte of the value:
// on a little-endian machine that is one load.
std::uint64_t EightBytes(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, bytes, sizeof value);
  } else {
    for (std::size_t j = 0; j < kBlock; ++j) value |= std::uint64_t{bytes[j]} << (8 * j);
  }
  return value;
}

// Every pixel in its order, one draw each, from the flat offsets and ramp
// tops so that a pixel is a load of its offset and a store. The frame
// overlaps neither those arrays nor the random source, so a store into it
// need not reload them. The draws do not depend on the pixels, so their
// results come eight at a time, a byte each (RandomSource::NextResultBytes);
// `colors` turns the eight ramp tops and the eight results, a byte each, into
// the eight colours, a byte each; `color` does one pixel, for the rest.
template <typename Colors, typename Color>
void DrawEach(RandomSource& random, std::uint8_t* __restrict frame, const std::uint16_t* __restrict offsets,
              const std::uint8_t* __restrict tops, std::size_t count, std::uint16_t range, Colors colors, Color color) {
  RandomSource source = random;  // a local, which the stores cannot touch: its state stays in a register
  std::size_t k = 0;
  for (; k + kBlock <= count; k += kBlock) {
    std::uint64_t eight = colors(EightBytes(tops + k), source.NextResultBytes(range));
    for (std::size_t j = 0; j < kBlock; ++j, eight >>= 8) frame[offsets[k + j]] = static_cast<std::uint8_t>(eight);
  }
  for (; k < count; ++k) frame[offsets[k]] = color(tops[k], source.Random(range));
  random = source;
}

// A byte's worth in each of the eight bytes of a value.
constexpr std::uint64_t EachByte(std::uint8_t b) { return 0x0101010101010101U * b; }

}  // namespace

void DrawTextPixels(const Scene& scene, RandomSource& random) {
  const std::int32_t count = scene.textPixelCount;
  if (count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  const std::uint16_t* const offsets = scene.textOffsets.begin();
  const std::uint8_t* const tops = scene.textRampTops.begin();
  // Both colour rules keep every colour inside its ramp, between top - 15
  // and top, so eight pixels' sums and differences, a byte each, neither
  // carry nor borrow from one byte into the next.
  if (scene.sparkling) {
    // Sparkle: each pixel at a random entry from the bottom of its ramp, the
    // range shrinking with the countdown.
    const auto countdown = static_cast<std::uint16_t>(scene.sparkleCountdown);
    DrawEach(
        random, scene.backBuffer, offsets, tops, n, countdown,
        [](std::uint64_t eightTops, std::uint64_t results) { return eightTops - EachByte(15) + results; },
        [](std::uint8_t top, std::uint16_t result) { return static_cast<std::uint8_t>(top - 15 + result); });
  } else {
    // Shimmer: each pixel a little below the top of its ramp.
    DrawEach(
        random, scene.backBuffer, offsets, tops, n, 10,
        [](std::uint64_t eightTops, std::uint64_t results) { return eightTops - results; },
        [](std::uint8_t top, std::uint16_t result) { return static_cast<std::uint8_t>(top - result); });
  }
}

}  // namespace newyear
