#include "core/writing/Writing.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <span>
#include <vector>

#include "core/sky/CometRendering.h"
#include "core/writing/TextDisplay.h"
#include "core/writing/WriterTable.h"

namespace newyear {

namespace {

constexpr std::int32_t kTrailTriples = kTrailLength / 3;
// A departing writer has left once its x is past this, 100 pixels beyond the
// right edge of the screen.
constexpr std::int32_t kDepartedPastX = 420;

void Deposit(Scene& scene, std::int32_t n) {
  const Trail& trail = scene.trails[n];
  const bool lettering = WriterRowOf(n).lettering;
  for (std::int32_t k = 1; k <= 3; ++k) AddTextPixel(scene, TextPixel{trail[k].x, trail[k].y, lettering});
}

// The colour of trail entry k (1-based) for the draw that left `state`.
std::uint8_t TrailColor(std::uint32_t state, std::int32_t k) {
  const std::int32_t band = (k - 1) / 32;
  const std::uint8_t top = RandomSource::Scale(state, 2) == 0 ? RampTop(kRedRamp) : RampTop(kYellowRamp);
  return static_cast<std::uint8_t>(top - band);
}

// The frame overlaps neither the random source nor the trail, so a store into
// it need not reload them. The draws do not depend on the plots, so they are
// worked out nine at a time from one state.
void DrawTrail(RandomSource& random, std::uint8_t* __restrict frame, const Trail& trail) {
  constexpr std::int32_t kBlock = 9;
  static_assert(kTrailLength % kBlock == 0);
  const Point* entry = trail.begin();
  for (std::int32_t first = 1; first <= kTrailLength; first += kBlock) {
    const std::array<std::uint32_t, kBlock> states = random.NextStates<kBlock>();
    for (std::int32_t j = 0; j < kBlock; ++j, ++entry) {
      PlotClipped(frame, *entry, TrailColor(states[static_cast<std::size_t>(j)], first + j));
    }
  }
}

// The trail of a step that the same writer's next step follows at once. That
// step plots this trail's entries 1..240 again, at the same places, before
// anything else draws; only the oldest triple can still show. So the draws of
// entries 1..240 are made in one jump and only 241..243 are plotted.
void DrawOldestTriple(RandomSource& random, std::uint8_t* __restrict frame, const Trail& trail) {
  constexpr std::int32_t kCovered = kTrailLength - 3;
  random.Skip<kCovered>();
  const std::array<std::uint32_t, 3> states = random.NextStates<3>();
  for (std::int32_t j = 0; j < 3; ++j) {
    PlotClipped(frame, trail[kCovered + 1 + j], TrailColor(states[static_cast<std::size_t>(j)], kCovered + 1 + j));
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
// the rotating nib and by the pen move round an ellipse alike.
struct HeadingTurn {
  Extended cos;
  Extended sin;
};

// The most steps that turn the heading of one writer in a cycle: the
// figure's, then the departure from the ellipse's left edge until past
// kDepartedPastX, and the rest of that frame's steps.
std::int32_t HeadingStepBound() {
  std::int32_t most = 0;
  for (const WriterRow& row : writerTable) {
    if (row.figure.kind != FigureKind::kEllipse || row.departureDx <= 0) continue;
    const std::int32_t leftEdge = row.figure.centreX - row.figure.halfWidth;
    const std::int32_t departing = (kDepartedPastX + 1 - leftEdge + row.departureDx - 1) / row.departureDx;
    const std::int32_t steps = EllipseWalkSteps() + departing + row.stepsPerFrame;
    if (steps > most) most = steps;
  }
  return most;
}

// Every heading an ellipse writer holds comes from the same walk: 3 pi/2 as
// stored at arrival, then the extended twentieth added and the sum stored in
// each step. The walk is run here once with that arithmetic, and each
// heading's cosine and sine taken with the functions a step would call, so a
// lookup gives the very values. Headings are increasing, so a search finds them.
// clang-format off
struct HeadingTable {
  std::vector<Extended> headings;  // increasing
  std::vector<HeadingTurn> turns;  // of the heading at the same index
};
// clang-format on

const HeadingTable& Headings() {
  // clang-format off
  static const HeadingTable table = [] {
    HeadingTable t;
    Real6 heading = constants::kThreeHalfPi;
    for (std::int32_t k = 0; k <= HeadingStepBound(); ++k) {
      const Extended h = heading;
      t.headings.push_back(h);
      t.turns.push_back(HeadingTurn{Cos(h), Sin(h)});
      heading = heading + constants::kTwentieth;
    }
    return t;
  }();
  // clang-format on
  return table;
}

// The cosine and sine of h: from the table when h is one of its headings,
// worked out otherwise (a heading no ellipse walk reaches).
HeadingTurn TurnOf(Extended h) {
  const HeadingTable& table = Headings();
  // The walk goes up by about a twentieth a step, so the index is about 20
  // times the way from its start: that entry or a neighbour, when h is one.
  if (!table.headings.empty() && h >= table.headings.front() && h <= table.headings.back()) {
    const std::int32_t guess = Trunc((h - table.headings.front()) * Extended(20));
    for (const std::int32_t k : {guess, guess + 1, guess - 1}) {
      if (k >= 0 && static_cast<std::size_t>(k) < table.headings.size() &&
          table.headings[static_cast<std::size_t>(k)] == h) {
        return table.turns[static_cast<std::size_t>(k)];
      }
    }
  }
  const auto found = std::lower_bound(table.headings.begin(), table.headings.end(), h,
                                      [](Extended entry, Extended v) { return entry < v; });
  if (found != table.headings.end() && *found == h) {
    return table.turns[static_cast<std::size_t>(found - table.headings.begin())];
  }
  return HeadingTurn{Cos(h), Sin(h)};
}

void RecordNib(Scene& scene, std::int32_t n, Nib nib, const HeadingTurn& turn) {
  const Body& writer = scene.writers[n];
  Trail& trail = scene.trails[n];
  const std::int32_t x = Trunc(writer.x);
  const std::int32_t y = Trunc(writer.y);
  trail[1] = Point{ToPixel(x), ToPixel(y)};
  switch (nib) {
    case Nib::kRotating: {
      const Extended dx = Extended(2) * turn.cos;
      const Extended dy = Extended(2) * turn.sin;
      const std::int16_t nibX = ToPixel(Trunc(writer.x + dx));
      trail[2] = Point{nibX, ToPixel(Trunc(writer.y + dy))};
      trail[3] = Point{nibX, ToPixel(Trunc(writer.y - dy))};
      break;
    }
    case Nib::kDiagonal:
      trail[2] = Point{ToPixel(x + 1), ToPixel(y + 1)};
      trail[3] = Point{ToPixel(x - 1), ToPixel(y - 1)};
      break;
  }
}

// The points of one of the scene's lists, in use from 1 to its length.
std::span<const Point> PointsOf(const Scene& scene, PointList list) {
  switch (list) {
    case PointList::kPenPath: return {scene.penPath.begin(), static_cast<std::size_t>(scene.penPathCount)};
    case PointList::kGlyph1: return {scene.glyphs[1].begin(), static_cast<std::size_t>(scene.glyphLengths[1])};
    case PointList::kGlyph2: return {scene.glyphs[2].begin(), static_cast<std::size_t>(scene.glyphLengths[2])};
    case PointList::kGlyph3: return {scene.glyphs[3].begin(), static_cast<std::size_t>(scene.glyphLengths[3])};
    case PointList::kDigitPath1:
    case PointList::kDigitPath2:
    case PointList::kDigitPath3:
    case PointList::kDigitPath4: {
      const std::int32_t place =
          static_cast<std::int32_t>(list) - static_cast<std::int32_t>(PointList::kDigitPath1) + 1;
      return {scene.digitPaths[place].begin(), static_cast<std::size_t>(scene.digitPathCounts[place])};
    }
  }
  return {};
}

void MovePen(Scene& scene, std::int32_t n, const Figure& figure, const HeadingTurn& turn) {
  Body& writer = scene.writers[n];
  switch (figure.kind) {
    case FigureKind::kEllipse:
      writer.x = Extended(figure.centreX) + Extended(figure.halfWidth) * turn.cos;
      writer.y = Extended(figure.centreY) - Extended(figure.halfHeight) * turn.sin;
      break;
    case FigureKind::kPointList: {
      const std::span<const Point> points = PointsOf(scene, figure.list);
      const std::int32_t p = writer.color;
      assert(p >= 1 && static_cast<std::size_t>(p) <= points.size());
      const Point point = points[static_cast<std::size_t>(p - 1)];
      writer.x = point.x + figure.offsetX;
      writer.y = point.y + figure.offsetY;
      writer.color = static_cast<std::int16_t>(p + 1);
      if (writer.color > static_cast<std::int32_t>(points.size())) scene.finished[n] = true;
      break;
    }
  }
}

void Depart(Scene& scene, std::int32_t n, const WriterRow& row) {
  Body& writer = scene.writers[n];
  writer.x = writer.x + row.departureDx;
  writer.y = writer.y + row.departureDy;
  scene.departed[n] = Extended(writer.x) > Extended(kDepartedPastX);
}

// The heading walks an ellipse in every step, departing ones included, and
// the figure is complete once it has come round to 7 pi/2.
void TurnHeading(Scene& scene, std::int32_t n) {
  Body& writer = scene.writers[n];
  writer.heading = writer.heading + constants::kTwentieth;
  if (Extended(writer.heading) >= constants::kSevenHalfPi) scene.finished[n] = true;
}

}  // namespace

void WritingStep(Scene& scene, std::int32_t n, TrailDraw draw) {
  const WriterRow& row = WriterRowOf(n);
  const WriterFigure written = FigureOf(scene, n);
  const bool departing = scene.finished[n];
  if (!departing) Deposit(scene, n);
  if (draw == TrailDraw::kWhole) {
    DrawTrail(scene.random, scene.backBuffer, scene.trails[n]);
  } else {
    DrawOldestTriple(scene.random, scene.backBuffer, scene.trails[n]);
  }
  AgeTrail(scene.trails[n]);
  // The heading does not change before its own step at the end, so the nib
  // and the pen move see the same angle; its cosine and sine are taken once.
  const bool ellipse = written.figure.kind == FigureKind::kEllipse;
  HeadingTurn turn;
  if (ellipse || written.nib == Nib::kRotating) {
    turn = TurnOf(scene.writers[n].heading);
  }
  RecordNib(scene, n, written.nib, turn);
  if (departing) {
    Depart(scene, n, row);
  } else {
    MovePen(scene, n, written.figure, turn);
  }
  if (ellipse) TurnHeading(scene, n);
}

void PrepareHeadingTurns() { Headings(); }

HeadingTurnValues HeadingTurnOf(Extended heading) {
  const HeadingTurn turn = TurnOf(heading);
  return HeadingTurnValues{turn.cos, turn.sin};
}

Point FigureStart(const Scene& scene, std::int32_t n) {
  const Figure figure = FigureOf(scene, n).figure;
  if (figure.kind == FigureKind::kEllipse) {
    return Point{ToPixel(figure.centreX), ToPixel(figure.centreY + figure.halfHeight)};
  }
  const Point first = PointsOf(scene, figure.list)[0];
  return Point{ToPixel(first.x + figure.offsetX), ToPixel(first.y + figure.offsetY)};
}

std::int32_t FigureSteps(const Scene& scene, std::int32_t n) {
  const Figure figure = FigureOf(scene, n).figure;
  if (figure.kind == FigureKind::kPointList) return static_cast<std::int32_t>(PointsOf(scene, figure.list).size());
  return EllipseWalkSteps();
}

std::int32_t CycleTextPixels(const Scene& scene) {
  std::int32_t pixels = 0;
  for (std::int32_t n = 1; n <= kWriterCount; ++n) pixels += 3 * FigureSteps(scene, n);
  return pixels;
}

}  // namespace newyear
