#include "backends/desktop/TickClock.h"

#include <ctime>

#include "machine/Ticks.h"

namespace newyear {

// Counting in timer input cycles keeps every product inside 64 bits for
// centuries of run time: whole seconds give whole cycles, and only the
// sub-second rest needs a division.
std::int64_t TicksIn(std::int64_t ns) {
  const std::int64_t seconds = ns / kNanosecondsPerSecond;
  const std::int64_t rest = ns % kNanosecondsPerSecond;
  const std::int64_t cycles = seconds * kTimerInputHz + rest * kTimerInputHz / kNanosecondsPerSecond;
  return cycles / kTimerCyclesPerTick;
}

std::int64_t TickStart(std::int64_t tick) {
  const std::int64_t cycles = tick * kTimerCyclesPerTick;
  const std::int64_t seconds = cycles / kTimerInputHz;
  const std::int64_t rest = cycles % kTimerInputHz;
  // Rounded up: the first nanosecond by which all the cycles have passed.
  return seconds * kNanosecondsPerSecond + (rest * kNanosecondsPerSecond + kTimerInputHz - 1) / kTimerInputHz;
}

std::int32_t TickReading(std::int64_t ticks) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks)));
}

std::int32_t TickClock::Count(std::int64_t nowNs) const {
  if (!started_ || nowNs < startNs_) return 0;
  return TickReading(TicksIn(nowNs - startNs_));
}

std::int64_t TickClock::WhenCountReaches(std::int32_t tick, std::int64_t nowNs) const {
  if (!started_ || nowNs < startNs_) return nowNs;
  const std::int64_t elapsed = TicksIn(nowNs - startNs_);
  const std::int32_t ahead = TicksSince(tick, TickReading(elapsed));
  if (ahead <= 0) return nowNs;
  return startNs_ + TickStart(elapsed + ahead);
}

std::int64_t MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

void SleepUntil(std::int64_t deadlineNs) {
  timespec deadline{};
  deadline.tv_sec = static_cast<time_t>(deadlineNs / kNanosecondsPerSecond);
  deadline.tv_nsec = static_cast<long>(deadlineNs % kNanosecondsPerSecond);
  // EINTR ends the sleep early, which the caller allows for.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
}

}  // namespace newyear
