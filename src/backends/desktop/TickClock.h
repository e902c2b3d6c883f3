// The PC timer's tick count on a monotonic clock (machine/Ticks.h's
// arithmetic): zero when the clock starts, read as a wrapping signed 32-bit value.
#pragma once

#include <cstdint>

#include "machine/Ticks.h"

namespace newyear {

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

// CLOCK_MONOTONIC in nanoseconds, from the whole second of its first reading
// in this process (SleepUntil takes the same count).
std::int64_t MonotonicNow();

// Sleeps until the monotonic clock reaches deadlineNs; returns early when a
// signal arrives.
void SleepUntil(std::int64_t deadlineNs);

}  // namespace newyear
