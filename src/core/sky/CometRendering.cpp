#include "core/sky/CometRendering.h"

#include <optional>
#include <stdexcept>

#include "core/scene/Palette.h"

namespace newyear {

const std::array<TailStep, kTailSteps>& TailSteps() {
  // The loop of the tail as it runs in every comet: t from 0 in steps of the
  // extended tenth, each sum stored as Real6, while t < 8.
  // clang-format off
  static const std::array<TailStep, kTailSteps> steps = [] {
    std::array<TailStep, kTailSteps> table{};
    Real6 t = 0;
    std::size_t k = 0;
    while (Extended(t) < Extended(8)) {
      const std::optional<std::int64_t> fixed = t.Fixed(kTailFractionBits);
      if (!fixed) throw std::logic_error("a tail step must be a whole multiple of 2^-43");
      table.at(k) = TailStep{t, Trunc(constants::kOneAndAHalf * t), *fixed};  // at(): an 82nd step would throw
      ++k;
      t = t + constants::kTenth;
    }
    if (k != table.size()) throw std::logic_error("the tail loop must make 81 steps");
    return table;
  }();
  // clang-format on
  return steps;
}

namespace {

// Bounds for the integer path: with |x|, |y| < 2^18 and |vx|, |vy| < 2^10
// every mark x - vx t (and that plus or minus 1) is a whole multiple of 2^-43
// of magnitude below 2^62: vx t has at most 50 significant bits, and the
// difference at most 62, so extended precision forms it without rounding and
// the integers below hold the very same value.
constexpr int kPositionBits = 18;
constexpr int kVelocityBits = 10;

struct WholeBody {
  std::int64_t x;
  std::int64_t y;
  std::int64_t vx;
  std::int64_t vy;
};

std::optional<WholeBody> WholeBodyOf(const Body& body) {
  const auto x = body.x.WholeBelow(kPositionBits);
  const auto y = body.y.WholeBelow(kPositionBits);
  const auto vx = body.vx.WholeBelow(kVelocityBits);
  const auto vy = body.vy.WholeBelow(kVelocityBits);
  if (!x || !y || !vx || !vy) return std::nullopt;
  return WholeBody{*x, *y, *vx, *vy};
}

// Whether a store of m / 2^43, or of that plus or minus a whole number,
// keeps its whole part (Real6::TruncFixedInRange) when the store adds at most
// 2^roundingBits units before it cuts: a fraction further than that below
// the next whole number cannot carry. In two's complement the low bits are
// the fraction above the floor, for negative values too.
bool StoreKeepsWholePart(std::int64_t m, int roundingBits) {
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << kTailFractionBits) - 1U;
  return (static_cast<std::uint64_t>(m) & kFraction) <= kFraction - (std::uint64_t{1} << roundingBits);
}

// A store keeps 40 significant bits: of a value of magnitude below 2^b units
// it adds at most 2^(b - 41). So at most 2^22 to any mark (below 2^63), and
// at most 2^11 to one whose whole part is below 512 (below 2^52), as every
// mark inside the screen is.
constexpr int kAnyRounding = 22;
constexpr int kOnScreenRounding = 11;

bool OnScreen(std::int64_t whole, std::int32_t limit) {
  return static_cast<std::uint64_t>(whole) < static_cast<std::uint64_t>(limit);
}

// A mark and its two neighbours one unit to the right, where the fractions
// cannot carry in a store: the marks one unit to the side share these
// fractions, so their whole parts are these plus or minus one.
[[gnu::always_inline]] inline void PlotMarksCutAlone(std::uint8_t* __restrict frame, std::int64_t markX,
                                                     std::int64_t markY, std::uint8_t color) {
  const std::int64_t cx = markX >> kTailFractionBits;
  const std::int64_t cy = markY >> kTailFractionBits;
  if (OnScreen(cx, detail::kClipColumns) && OnScreen(cy, detail::kClipRows)) {
    PutPixel(frame, static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy), color);
  }
  if (!OnScreen(cx + 1, detail::kClipColumns)) return;
  const auto right = static_cast<std::int32_t>(cx + 1);
  if (OnScreen(cy + 1, detail::kClipRows)) PutPixel(frame, right, static_cast<std::int32_t>(cy + 1), color);
  if (OnScreen(cy - 1, detail::kClipRows)) PutPixel(frame, right, static_cast<std::int32_t>(cy - 1), color);
}

// The same marks where a store's rounding can carry onto a whole number.
[[gnu::always_inline]] inline void PlotMarksRounded(std::uint8_t* __restrict frame, std::int64_t markX,
                                                    std::int64_t markY, std::uint8_t color) {
  constexpr std::int64_t kOne = std::int64_t{1} << kTailFractionBits;
  const std::int32_t column = Real6::TruncFixedInRange(markX, kTailFractionBits, detail::kClipColumns);
  if (column >= 0) {
    const std::int32_t row = Real6::TruncFixedInRange(markY, kTailFractionBits, detail::kClipRows);
    if (row >= 0) PutPixel(frame, column, row, color);
  }
  const std::int32_t right = Real6::TruncFixedInRange(markX + kOne, kTailFractionBits, detail::kClipColumns);
  if (right < 0) return;
  const std::int32_t below = Real6::TruncFixedInRange(markY + kOne, kTailFractionBits, detail::kClipRows);
  if (below >= 0) PutPixel(frame, right, below, color);
  const std::int32_t above = Real6::TruncFixedInRange(markY - kOne, kTailFractionBits, detail::kClipRows);
  if (above >= 0) PutPixel(frame, right, above, color);
}

void DrawCometWhole(RandomSource& random, std::uint8_t* __restrict frame, const WholeBody& body) {
  constexpr std::int64_t kOne = std::int64_t{1} << kTailFractionBits;
  const std::int64_t x = body.x * kOne;
  const std::int64_t y = body.y * kOne;
  const std::array<TailStep, kTailSteps>& steps = TailSteps();
  RandomSource source = random;  // a local, which the stores cannot touch: its state stays in a register
  // The draws do not depend on the marks: nine blocks of nine, each worked
  // out from one state.
  static_assert(kTailSteps % 9 == 0);
  for (std::size_t block = 0; block < steps.size(); block += 9) {
    const std::array<std::uint32_t, 9> states = source.NextStates<9>();
    for (std::size_t k = 0; k < 9; ++k) {
      const TailStep& step = steps[block + k];
      const auto color =
          static_cast<std::uint8_t>((RandomSource::Scale(states[k], 2) == 0 ? kRedRamp : kGreenRamp) - step.fade);
      const std::int64_t markX = x - body.vx * step.fixedT;
      const std::int64_t markY = y - body.vy * step.fixedT;
      // Most steps: the mark's floor in columns 0..318 and rows 1..197,
      // which puts its neighbours' in column 319 at most and rows 0..198,
      // and both fractions cutting alone in stores of marks inside the
      // screen. Then the marks are three stores at fixed distances apart,
      // with no bound to test.
      const std::int64_t column = markX >> kTailFractionBits;
      const std::int64_t row = markY >> kTailFractionBits;
      if (OnScreen(column, detail::kClipColumns - 1) && OnScreen(row - 1, detail::kClipRows - 2) &&
          StoreKeepsWholePart(markX, kOnScreenRounding) && StoreKeepsWholePart(markY, kOnScreenRounding)) {
        std::uint8_t* const mark = frame + column + kScreenWidth * row;
        mark[0] = color;
        mark[kScreenWidth + 1] = color;
        mark[1 - kScreenWidth] = color;
      } else if (StoreKeepsWholePart(markX, kAnyRounding) && StoreKeepsWholePart(markY, kAnyRounding)) {
        PlotMarksCutAlone(frame, markX, markY, color);
      } else {
        PlotMarksRounded(frame, markX, markY, color);
      }
    }
  }
  random = source;
}

}  // namespace

void DrawComet(RandomSource& random, std::uint8_t* __restrict frame, const Body& body) {
  if (const std::optional<WholeBody> whole = WholeBodyOf(body)) {
    DrawCometWhole(random, frame, *whole);
  } else {
    detail::DrawCometExtended(random, frame, body);
  }
}

void detail::DrawCometExtended(RandomSource& random, std::uint8_t* __restrict frame, const Body& body) {
  const Extended x = body.x;
  const Extended y = body.y;
  const Extended vx = body.vx;
  const Extended vy = body.vy;
  for (const TailStep& step : TailSteps()) {
    const std::uint16_t r = random.Random(2);
    const auto color = static_cast<std::uint8_t>((r == 0 ? kRedRamp : kGreenRamp) - step.fade);
    const Extended markX = x - vx * step.t;
    const Extended markY = y - vy * step.t;
    detail::PlotCell(frame, markX, markY, color);
    // The second and third marks share their column, worked out once.
    const std::int32_t column = Real6::TruncInRange(markX + 1, detail::kClipColumns);
    if (column < 0) continue;
    const std::int32_t below = Real6::TruncInRange(markY + 1, detail::kClipRows);
    if (below >= 0) PutPixel(frame, column, below, color);
    const std::int32_t above = Real6::TruncInRange(markY - 1, detail::kClipRows);
    if (above >= 0) PutPixel(frame, column, above, color);
  }
}

}  // namespace newyear
