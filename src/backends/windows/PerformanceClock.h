// QueryPerformanceCounter's counts as nanoseconds, for machine/Ticks.h's
// arithmetic: whole seconds and the rest apart, so no product leaves 64 bits
// for any count and any frequency up to 2^32 Hz and beyond.
#pragma once

#include <cstdint>

#include "machine/Ticks.h"

namespace newyear {

constexpr std::int64_t CountsToNanoseconds(std::int64_t counts, std::int64_t frequency) {
  return counts / frequency * kNanosecondsPerSecond + counts % frequency * kNanosecondsPerSecond / frequency;
}

// The nanoseconds to wait from `elapsedNs` after the clock's start until the
// count reads `tick` (a wrapping 32-bit difference from the count now); 0 when
// it already does.
constexpr std::int64_t NanosecondsUntilTick(std::int32_t tick, std::int64_t elapsedNs) {
  const std::int64_t elapsed = TicksIn(elapsedNs);
  const std::int32_t ahead = TicksSince(tick, TickReading(elapsed));
  if (ahead <= 0) return 0;
  return TickStart(elapsed + ahead) - elapsedNs;
}

}  // namespace newyear
