/*
 * Pure functions without shared state, so pixels can be computed in any order.
 */
#include "IconPixels.h"

#include <algorithm>
#include <cmath>

namespace newyear::icons {

double ToLinear(std::uint8_t v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t FromLinear(double c) {
  // Callers' brightening gain can push c past 1; unclamped, the cast below would wrap.
  c = std::clamp(c, 0.0, 1.0);
  const double v = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(v * 255.0));
}

double CornerCoverage(int x, int y, int n, double radius) {
  const double r = radius * n;
  int inside = 0;
  for (int sy = 0; sy < 8; ++sy) {
    for (int sx = 0; sx < 8; ++sx) {
      const double px = x + (sx + 0.5) / 8;
      const double py = y + (sy + 0.5) / 8;
      // Zero between the corner centres: with n 16 and radius 0.125, r is 2 and only px below 2 or
      // above 14 counts.
      const double dx = std::max({r - px, px - (n - r), 0.0});
      const double dy = std::max({r - py, py - (n - r), 0.0});
      if (dx * dx + dy * dy <= r * r) ++inside;
    }
  }
  return inside / 64.0;
}

}  // namespace newyear::icons
