/*
 * Gives bodies a random entry, moves them and retires the comets that have left. Live comets stay
 * packed in slots 1 to cometCount, so a retired slot is filled with the last comet.
 */
#include "core/sky/Comets.h"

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

void AddVelocity(Body& body) {
  body.x = body.x + body.vx;
  body.y = body.y + body.vy;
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
