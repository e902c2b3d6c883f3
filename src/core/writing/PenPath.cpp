#include "core/writing/PenPath.h"

namespace newyear {

namespace {

void Append(Scene& scene, std::int32_t a, std::int32_t b) {
  ++scene.penPathCount;
  scene.penPath[scene.penPathCount] = Point{static_cast<std::int16_t>(a), static_cast<std::int16_t>(b)};
}

// A point of a circle of radius 30 about (30, centreY).
void AppendArcPoint(Scene& scene, Real6 t, std::int32_t centreY) {
  const Extended radius = 30;
  Append(scene, Trunc(radius * Cos(t) + 30), Trunc(radius * Sin(t) + centreY));
}

}  // namespace

void BuildPenPath(Scene& scene) {
  scene.penPathCount = 0;

  // Upper bowl: from the upper left over the top to the right side ...
  Real6 t = constants::kMinusThreeQuarterPi;
  do {
    AppendArcPoint(scene, t, 30);
    t = t + constants::kTenth;
  } while (!(Extended(t) >= Extended(0)));
  // ... and on down to the bottom, t going on where it stopped.
  do {
    AppendArcPoint(scene, t, 30);
    t = t + constants::kTenth;
  } while (!(Extended(t) >= constants::kHalfPi));

  // Lower curve: a quarter circle from its top to its left end.
  t = constants::kMinusHalfPi;
  do {
    AppendArcPoint(scene, t, 90);
    t = t - constants::kTenth;
  } while (!(Extended(t) <= constants::kMinusPi));

  // Stem down the left edge, then the base line.
  for (std::int32_t k = 1; k <= 5; ++k) Append(scene, 0, 90 + 2 * k);
  for (std::int32_t k = 1; k <= 30; ++k) Append(scene, 2 * k, 100);
}

}  // namespace newyear
