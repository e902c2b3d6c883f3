#include "core/sky/CometRendering.h"

#include <stdexcept>

namespace newyear {

const std::array<TailStep, kTailSteps>& TailSteps() {
  // The loop of the tail as it runs in every comet: t from 0 in steps of the
  // extended tenth, each sum stored as Real6, while t < 8.
  static const std::array<TailStep, kTailSteps> steps = [] {
    std::array<TailStep, kTailSteps> table{};
    Real6 t = 0;
    std::size_t k = 0;
    while (Extended(t) < Extended(8)) {
      table.at(k) = TailStep{t, Trunc(constants::kOneAndAHalf * t)};  // at(): an 82nd step would throw
      ++k;
      t = t + constants::kTenth;
    }
    if (k != table.size()) throw std::logic_error("the tail loop must make 81 steps");
    return table;
  }();
  return steps;
}

void DrawComet(RandomSource& random, std::uint8_t* __restrict frame, const Body& body) {
  const Extended x = body.x;
  const Extended y = body.y;
  const Extended vx = body.vx;
  const Extended vy = body.vy;
  for (const TailStep& step : TailSteps()) {
    const std::uint16_t r = random.Random(2);
    const auto color = static_cast<std::uint8_t>((r == 0 ? 132 : 148) - step.fade);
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
