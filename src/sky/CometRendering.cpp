/*
 * Draws a comet by stepping t back along its velocity and handing three marks a step to
 * PlotClipped. The range tests there come before Trunc, so the narrowing casts see only screen
 * coordinates.
 */
#include "sky/CometRendering.h"

#include "display/FrameBuffer.h"

namespace newyear {

void PlotClipped(Scene& scene, Real6 column, Real6 row, std::uint8_t color) {
  const Extended c = column;
  const Extended r = row;
  const Extended zero;
  if (!(c >= zero)) return;
  if (!(c < Extended(320))) return;
  if (!(r >= zero)) return;
  if (!(r < Extended(199))) return;
  PutPixel(scene, static_cast<std::int16_t>(Trunc(c)), static_cast<std::int16_t>(Trunc(r)), color);
}

void DrawComet(Scene& scene, const Body& body) {
  Real6 t = 0;
  while (Extended(t) < Extended(8)) {
    // One draw a step, made whether or not the marks are on screen, keeps the random sequence
    // independent of position.
    const std::uint16_t r = scene.Random(2);
    const std::int32_t fade = Trunc(constants::kOneAndAHalf * t);
    const auto color = static_cast<std::uint8_t>((r == 0 ? 132 : 148) - fade);
    const Extended x = body.x - body.vx * t;
    const Extended y = body.y - body.vy * t;
    PlotClipped(scene, x, y, color);
    PlotClipped(scene, x + 1, y + 1, color);
    PlotClipped(scene, x + 1, y - 1, color);
    t = t + constants::kTenth;
  }
}

}  // namespace newyear
