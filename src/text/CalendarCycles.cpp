/*
 * Converts between local date-times and seconds by moving an early input forward whole calendar
 * cycles, calling the supplied converter there, and taking the same cycles off its result.
 */
#include "text/CalendarCycles.h"

namespace newyear {

namespace {

// The whole cycles of `cycle` that bring `value` to `first` or later.
std::int64_t CyclesUpTo(std::int64_t value, std::int64_t first, std::int64_t cycle) {
  // Rounds up so the moved value never falls short: with a cycle of 400, 1 below first gives 400 /
  // 400 = 1 and 401 below gives 800 / 400 = 2.
  return value >= first ? 0 : (first - value + cycle - 1) / cycle;
}

}  // namespace

std::optional<std::int64_t> SecondsThroughCycles(
    const DateTime& local, std::int32_t firstYear,
    const std::function<std::optional<std::int64_t>(const DateTime&)>& convert) {
  const std::int64_t cycles = CyclesUpTo(local.year, firstYear, kYearsPerCycle);
  DateTime moved = local;
  moved.year = static_cast<std::int32_t>(local.year + cycles * kYearsPerCycle);
  const std::optional<std::int64_t> seconds = convert(moved);
  if (!seconds) return std::nullopt;
  return *seconds - cycles * kSecondsPerCycle;
}

std::optional<DateTime> LocalThroughCycles(std::int64_t seconds, std::int64_t firstSeconds,
                                           const std::function<std::optional<DateTime>(std::int64_t)>& convert) {
  const std::int64_t cycles = CyclesUpTo(seconds, firstSeconds, kSecondsPerCycle);
  std::optional<DateTime> local = convert(seconds + cycles * kSecondsPerCycle);
  // Only the year moves back, which relies on kSecondsPerCycle spanning exactly kYearsPerCycle
  // years; an empty result passes through.
  if (local) local->year = static_cast<std::int32_t>(local->year - cycles * kYearsPerCycle);
  return local;
}

}  // namespace newyear
