#include "core/sky/Comets.h"

#include <optional>

namespace newyear {

void LaunchComet(RandomSource& random, Body& body) {
  random.Random(6);  // drawn and thrown away: it only takes its place in the sequence
  const std::uint16_t side = random.Random(2);
  body.x = side == 0 ? -5 : 325;
  body.y = 20 + random.Random(160);
  const std::int32_t speed = 10 + random.Random(10);
  body.vx = side == 0 ? speed : -speed;
  std::int32_t vy = 0;
  // Zero is drawn again, leaving -2, -1, 1 or 2, so a launched body never flies level.
  do {
    vy = random.Random(5) - 2;
  } while (vy == 0);
  body.vy = vy;
}

namespace {
// The sign of the speed counts: a body beyond a limit but heading back stays.
bool FarOffScreen(const Body& body) {
  const Extended x = body.x;
  const Extended y = body.y;
  const Extended vx = body.vx;
  const Extended vy = body.vy;
  const Extended zero(0);
  if (vx > zero && x > Extended(420)) return true;
  if (vx < zero && x < Extended(-100)) return true;
  if (vy > zero && y > Extended(300)) return true;
  if (vy < zero && y < Extended(-100)) return true;
  return false;
}
}  // namespace

void AddVelocityPlain(Body& body) {
  body.x = body.x + body.vx;
  body.y = body.y + body.vy;
}

void AddVelocity(Body& body) {
  // Whole numbers below 2^30 add exactly, and their sum, below 2^31, is
  // stored exactly: the integer sum is the stored one, without the rounding
  // of a store worked out on the bits of a value just computed.
  constexpr int kBits = 30;
  const std::optional<std::int32_t> x = body.x.WholeBelow(kBits);
  const std::optional<std::int32_t> vx = body.vx.WholeBelow(kBits);
  const std::optional<std::int32_t> y = body.y.WholeBelow(kBits);
  const std::optional<std::int32_t> vy = body.vy.WholeBelow(kBits);
  if (x && vx && y && vy) {
    body.x = *x + *vx;
    body.y = *y + *vy;
    return;
  }
  AddVelocityPlain(body);
}

void MoveBody(Scene& scene, std::int32_t slot) {
  Body& comet = scene.comets[slot];
  if (FarOffScreen(comet)) {
    // In the last slot this is a self-copy; the smaller count removes the comet.
    comet = scene.comets[scene.cometCount];
    --scene.cometCount;
    return;
  }
  AddVelocity(comet);
}

}  // namespace newyear
