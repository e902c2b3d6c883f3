// What the icon pictures share: light levels, the rounded square they sit in.
#pragma once

#include <cstdint>

namespace newyear::icons {

struct Vec2 {
  double x;
  double y;
};

// An sRGB level (0..255) in linear light (0..1), and back, rounded.
double ToLinear(std::uint8_t v);
std::uint8_t FromLinear(double c);

// How much of the side-1 pixel at (x, y) lies inside the square of side n
// with corners rounded by radius * n, from 8x8 samples.
double CornerCoverage(int x, int y, int n, double radius);

}  // namespace newyear::icons
