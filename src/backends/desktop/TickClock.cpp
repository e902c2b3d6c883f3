#include "backends/desktop/TickClock.h"

#include <ctime>

#include "machine/Ticks.h"

namespace newyear {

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

namespace {

// The monotonic clock is counted from the whole second of its first reading,
// so that its nanoseconds fit whatever it reads (a faked clock may read
// centuries).
time_t MonotonicOrigin() {
  static const time_t origin = [] {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
  }();
  return origin;
}

}  // namespace

std::int64_t MonotonicNow() {
  const time_t origin = MonotonicOrigin();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec - origin) * kNanosecondsPerSecond + now.tv_nsec;
}

void SleepUntil(std::int64_t deadlineNs) {
  timespec deadline{};
  deadline.tv_sec = MonotonicOrigin() + static_cast<time_t>(deadlineNs / kNanosecondsPerSecond);
  deadline.tv_nsec = static_cast<long>(deadlineNs % kNanosecondsPerSecond);
  // EINTR ends the sleep early, which the caller allows for.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
}

}  // namespace newyear
