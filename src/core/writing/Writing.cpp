// Writing and departure: each step leaves the previous nib behind as text
// pixels, draws the glowing trail, records the current nib and moves the pen.
#include <algorithm>
#include <array>

#include "core/sky/CometRendering.h"
#include "core/writing/Writers.h"

namespace newyear {

namespace {

constexpr std::int32_t kTrailTriples = kTrailLength / 3;

void Deposit(Scene& scene, std::int32_t n) {
  const Trail& trail = scene.trails[n];
  const std::int32_t c = scene.textPixelCount;
  const bool lettering = n >= 5;
  for (std::int32_t k = 1; k <= 3; ++k) {
    scene.textPixels[c + k] = TextPixel{trail[k].x, trail[k].y, lettering};
  }
  scene.textPixelCount = c + 3;
}

void DrawTrail(RandomSource& random, std::uint8_t* frame, const Trail& trail) {
  const Point* entry = trail.begin();
  for (std::int32_t k = 1; k <= kTrailLength; ++k, ++entry) {
    const std::uint16_t r = random.Random(2);
    const std::int32_t band = (k - 1) / 32;
    const auto color = static_cast<std::uint8_t>((r == 0 ? 147 : 131) - band);
    PlotClipped(frame, *entry, color);
  }
}

// Entries 1..240 move three places toward the tail, the oldest triple drops
// out, and entries 1..3 keep their values: one overlapping move.
void AgeTrail(Trail& trail) {
  static_assert(kTrailTriples * 3 == kTrailLength);
  std::copy_backward(trail.begin(), trail.end() - 3, trail.end());
}

std::int16_t ToPixel(std::int32_t v) { return static_cast<std::int16_t>(v); }

// The cosine and sine of a writer's heading at the start of a step, used by
// the nib and by the pen move of writers 1-3 alike.
struct HeadingTurn {
  Extended cos;
  Extended sin;
};

void RecordNib(Scene& scene, std::int32_t n, const HeadingTurn& turn) {
  const Body& writer = scene.writers[n];
  Trail& trail = scene.trails[n];
  const std::int32_t x = Trunc(writer.x);
  const std::int32_t y = Trunc(writer.y);
  trail[1] = Point{ToPixel(x), ToPixel(y)};
  if (n <= 3) {
    // The nib turns with the heading.
    const Extended dx = Extended(2) * turn.cos;
    const Extended dy = Extended(2) * turn.sin;
    const std::int16_t nibX = ToPixel(Trunc(writer.x + dx));
    trail[2] = Point{nibX, ToPixel(Trunc(writer.y + dy))};
    trail[3] = Point{nibX, ToPixel(Trunc(writer.y - dy))};
  } else {
    trail[2] = Point{ToPixel(x + 1), ToPixel(y + 1)};
    trail[3] = Point{ToPixel(x - 1), ToPixel(y - 1)};
  }
}

// Ellipse centres of the three zeros; half-width 20, half-height 50.
constexpr std::array<std::int32_t, 3> kEllipseCentreX = {250, 200, 150};

struct PointListPen {
  std::int32_t offsetX;
  std::int32_t offsetY;
};
// Offsets of the numeral 2 and the three words.
constexpr std::array<PointListPen, 4> kListPens = {{{55, 50}, {50, -10}, {50, -10}, {75, 50}}};

void MovePen(Scene& scene, std::int32_t n, const HeadingTurn& turn) {
  Body& writer = scene.writers[n];
  if (n <= 3) {
    writer.x = Extended(kEllipseCentreX[static_cast<std::size_t>(n - 1)]) + Extended(20) * turn.cos;
    writer.y = Extended(100) - Extended(50) * turn.sin;
    return;
  }
  const std::int32_t p = writer.color;
  const bool numeral = n == 4;
  const Point point = numeral ? scene.penPath[p] : scene.glyphs[n - 4][p];
  const std::int32_t length = numeral ? scene.penPathCount : scene.glyphLengths[n - 4];
  const PointListPen& pen = kListPens[static_cast<std::size_t>(n - 4)];
  writer.x = point.x + pen.offsetX;
  writer.y = point.y + pen.offsetY;
  writer.color = static_cast<std::int16_t>(p + 1);
  if (writer.color > length) scene.finished[n] = true;
}

void Depart(Scene& scene, std::int32_t n) {
  Body& writer = scene.writers[n];
  writer.x = writer.x + 2;
  writer.y = (writer.y + n) - 4;
  scene.departed[n] = Extended(writer.x) > Extended(420);
}

}  // namespace

void WritingStep(Scene& scene, std::int32_t n) {
  const bool departing = scene.finished[n];
  if (!departing) Deposit(scene, n);
  DrawTrail(scene.random, scene.backBuffer, scene.trails[n]);
  AgeTrail(scene.trails[n]);
  // The heading does not change before its own step at the end, so the nib
  // and the pen move see the same angle; its cosine and sine are taken once.
  HeadingTurn turn;
  if (n <= 3) {
    const Extended h = scene.writers[n].heading;
    turn = HeadingTurn{Cos(h), Sin(h)};
  }
  RecordNib(scene, n, turn);
  if (departing) {
    Depart(scene, n);
  } else {
    MovePen(scene, n, turn);
  }
  if (n <= 3) {
    Body& writer = scene.writers[n];
    writer.heading = writer.heading + constants::kTwentieth;
    if (Extended(writer.heading) >= constants::kSevenHalfPi) scene.finished[n] = true;
  }
}

}  // namespace newyear
