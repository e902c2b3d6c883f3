/*
 * Places stars at random, draws them and steps their colours one palette index at a time. Only
 * colour and step change after creation, so the twinkling takes no random draws once the stars
 * exist.
 */
#include "core/sky/Starfield.h"

#include "core/scene/FrameBuffer.h"

namespace newyear {

void InitStar(RandomSource& random, Star& star) {
  star.x = static_cast<std::int16_t>(random.Random(320));
  star.y = static_cast<std::int16_t>(random.Random(200));
  star.color = static_cast<std::uint8_t>(100 + random.Random(64));
  do {
    star.step = static_cast<std::int8_t>(random.Random(3) - 1);
  } while (star.step == 0);
  // Never used, but the draw shifts every later one.
  star.speed = static_cast<std::uint8_t>(random.Random(3));
}

void PlotStars(const Scene& scene) {
  const std::int32_t count = scene.starCount;
  std::uint8_t* const frame = scene.backBuffer;
  for (std::int32_t k = 1; k <= count; ++k) {
    const Star& star = scene.stars[k];
    // PutPixel does not clip; the ranges drawn in InitStar keep the star on screen.
    PutPixel(frame, star.x, star.y, star.color);
  }
}

namespace {
bool IsRampStart(std::uint8_t color) { return color == 100 || color == 116 || color == 132 || color == 148; }
bool IsRampEnd(std::uint8_t color) { return color == 115 || color == 131 || color == 147 || color == 163; }
}  // namespace

void TwinkleStars(Scene& scene) {
  const std::int32_t count = scene.starCount;
  for (std::int32_t k = 1; k <= count; ++k) {
    Star& star = scene.stars[k];
    // Turning before the step keeps a star in its ramp: 115 gets step -1 and goes to 114, where +1
    // would lead to 116, the next ramp.
    if (IsRampStart(star.color)) star.step = 1;
    if (IsRampEnd(star.color)) star.step = -1;
    star.color = static_cast<std::uint8_t>(star.color + star.step);
  }
}

}  // namespace newyear
