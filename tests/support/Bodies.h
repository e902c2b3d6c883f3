// Bodies for tests: one made from its four places and speeds, and the
// comparison of two bodies (or two stars) field by field as stored.
#pragma once

#include "core/scene/Scene.h"

namespace newyear::testing {

inline Body MakeBody(Extended x, Extended y, Extended vx, Extended vy) {
  Body b;
  b.x = x;
  b.y = y;
  b.vx = vx;
  b.vy = vy;
  return b;
}

// Every field equal in its stored bytes.
inline bool SameBody(const Body& a, const Body& b) {
  return a.x.ToBytes() == b.x.ToBytes() && a.y.ToBytes() == b.y.ToBytes() && a.vx.ToBytes() == b.vx.ToBytes() &&
         a.vy.ToBytes() == b.vy.ToBytes() && a.heading.ToBytes() == b.heading.ToBytes() && a.color == b.color;
}

inline bool SameStar(const Star& a, const Star& b) {
  return a.x == b.x && a.y == b.y && a.color == b.color && a.step == b.step && a.speed == b.speed;
}

}  // namespace newyear::testing
