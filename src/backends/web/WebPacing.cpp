#include "backends/web/WebPacing.h"

#include <algorithm>
#include <cmath>

namespace newyear {

std::int32_t WebPacing::TickAt(double elapsedMs) {
  if (!(elapsedMs > 0.0)) return 0;
  // Whole nanoseconds; past 285 years the count stays put rather than overflow.
  constexpr double kLongestMs = 9.0e12;
  const double ns = std::floor(std::min(elapsedMs, kLongestMs) * 1.0e6);
  // The count is 32 bits wide and wraps like the PC's, after about 7 years.
  return TickReading(TicksIn(static_cast<std::int64_t>(ns)));
}

bool WebPacing::BeginFrame(double nowMs) {
  if (!started_) {
    started_ = true;
    originMs_ = nowMs;
    frameTick_ = 0;
    return true;
  }
  const std::int32_t now = TickAt(nowMs - originMs_);
  if (TicksSince(now, frameTick_) <= 0) return false;
  frameTick_ = now;
  return true;
}

}  // namespace newyear
