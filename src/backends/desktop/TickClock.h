// The PC timer's tick count from a monotonic clock: 1193182/65536 ticks a
// second, zero when the clock starts, read as a wrapping signed 32-bit value.
#pragma once

#include <cstdint>

#include "machine/Ticks.h"

namespace newyear {

inline constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

// Whole ticks in an elapsed time of ns >= 0 nanoseconds.
std::int64_t TicksIn(std::int64_t ns);

// The first elapsed time, in nanoseconds, at which TicksIn reaches tick >= 0.
std::int64_t TickStart(std::int64_t tick);

// What a 32-bit tick count shows after `ticks` ticks: the low 32 bits, signed.
std::int32_t TickReading(std::int64_t ticks);

// A tick counter on a caller-supplied monotonic time line (nanoseconds).
class TickClock {
 public:
  // Tick 0 begins at nowNs.
  void Start(std::int64_t nowNs) {
    startNs_ = nowNs;
    started_ = true;
  }
  bool Started() const { return started_; }
  std::int64_t StartNs() const { return startNs_; }

  // The count at nowNs; 0 before the clock starts.
  std::int32_t Count(std::int64_t nowNs) const;

  // The time at which the count next reads `tick`, taking the signed 32-bit
  // difference from the current count; nowNs if it already has (difference <= 0)
  // or the clock has not started.
  std::int64_t WhenCountReaches(std::int32_t tick, std::int64_t nowNs) const;

 private:
  std::int64_t startNs_ = 0;
  bool started_ = false;
};

// CLOCK_MONOTONIC in nanoseconds.
std::int64_t MonotonicNow();

// Sleeps until the monotonic clock reaches deadlineNs; returns early when a
// signal arrives.
void SleepUntil(std::int64_t deadlineNs);

}  // namespace newyear
