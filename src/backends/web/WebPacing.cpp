#include "backends/web/WebPacing.h"

#include <cmath>

namespace newyear {

std::int32_t WebPacing::TickAt(double elapsedMs) {
  if (!(elapsedMs > 0.0)) return 0;
  // The count is 32 bits wide and wraps like the PC's, after about 7 years.
  const double ticks = std::fmod(std::floor(elapsedMs / kMillisecondsPerTick), 4294967296.0);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks));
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
