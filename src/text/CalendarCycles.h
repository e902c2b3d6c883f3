// A local clock that converts only some years (Windows' from 1601 on), taken
// across the whole calendar. The Gregorian calendar repeats after 400 years:
// 146,097 days, whole weeks, so a date moved by whole cycles falls on the same
// weekday, and a time zone's yearly rules ("the last Sunday in March") fall
// on the same dates.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "text/Moment.h"

namespace newyear {

inline constexpr std::int32_t kYearsPerCycle = 400;
inline constexpr std::int64_t kSecondsPerCycle = std::int64_t{146097} * 24 * 3600;

// The seconds since the epoch at which the local clock shows `local`, by
// `convert`, which knows the years from `firstYear` on: an earlier year goes
// through as many whole cycles later, and the answer comes back as many
// cycles earlier.
std::optional<std::int64_t> SecondsThroughCycles(
    const DateTime& local, std::int32_t firstYear,
    const std::function<std::optional<std::int64_t>(const DateTime&)>& convert);

// The local date and time at `seconds` since the epoch, by `convert`, which
// knows the moments from `firstSeconds` on, the earlier ones moved alike.
std::optional<DateTime> LocalThroughCycles(std::int64_t seconds, std::int64_t firstSeconds,
                                           const std::function<std::optional<DateTime>(std::int64_t)>& convert);

}  // namespace newyear
