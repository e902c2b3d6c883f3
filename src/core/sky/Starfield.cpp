#include "core/sky/Starfield.h"

#include <array>
#include <cstddef>

#include "core/scene/FrameBuffer.h"
#include "core/scene/Palette.h"

namespace newyear {

void InitStar(RandomSource& random, Star& star) {
  star.x = static_cast<std::int16_t>(random.Random(320));
  star.y = static_cast<std::int16_t>(random.Random(200));
  star.color = static_cast<std::uint8_t>(kGreyRamp + random.Random(64));
  do {
    star.step = static_cast<std::int8_t>(random.Random(3) - 1);
  } while (star.step == 0);
  // Never used, but the draw shifts every later one.
  star.speed = static_cast<std::uint8_t>(random.Random(3));
}

namespace {
constexpr bool IsRampStart(std::uint8_t color) {
  return color == kGreyRamp || color == kYellowRamp || color == kRedRamp || color == kGreenRamp;
}
constexpr bool IsRampEnd(std::uint8_t color) {
  return color == RampTop(kGreyRamp) || color == RampTop(kYellowRamp) || color == RampTop(kRedRamp) ||
         color == RampTop(kGreenRamp);
}

// The step each colour turns a star to: +1 at a ramp's start, -1 at its end,
// 0 for a colour that keeps the star's step. A lookup instead of eight
// comparisons, so that the loop does not branch on the colours.
constexpr std::array<std::int8_t, 256> MakeTurns() {
  std::array<std::int8_t, 256> turns{};
  for (std::size_t c = 0; c < turns.size(); ++c) {
    const auto color = static_cast<std::uint8_t>(c);
    if (IsRampStart(color)) turns[c] = 1;
    if (IsRampEnd(color)) turns[c] = -1;
  }
  return turns;
}
constexpr std::array<std::int8_t, 256> kTurns = MakeTurns();

void Twinkle(Star& star) {
  const std::int8_t turn = kTurns[star.color];
  star.step = turn != 0 ? turn : star.step;
  star.color = static_cast<std::uint8_t>(star.color + star.step);
}
}  // namespace

void PlotAndTwinkleStars(Scene& scene) {
  const std::int32_t count = scene.starCount;
  std::uint8_t* const frame = scene.backBuffer;
  for (std::int32_t k = 1; k <= count; ++k) {
    Star& star = scene.stars[k];
    PutPixel(frame, star.x, star.y, star.color);
    Twinkle(star);
  }
}

}  // namespace newyear
