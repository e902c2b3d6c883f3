// A moment of the local clock as a command line names it: a time of day,
// HH:MM or HH:MM:SS (the next time the clock shows it), or a date and time,
// YYYY-MM-DDTHH:MM[:SS]. Times are whole seconds since the Unix epoch; the
// local time zone is the C library's (TZ).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/writing/Year.h"

#include "machine/Ticks.h"

namespace newyear {

struct MomentText {
  bool dated = false;  // false: a time of day, the next one to come
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
};

// HH:MM, HH:MM:SS, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS (24-hour clock,
// two digits each, a real day of the calendar); anything else gives nothing.
std::optional<MomentText> ParseMoment(std::string_view text);

// A time of day is the next moment after `nowNs` (nanoseconds since the
// epoch) at which the local clock shows it; a date and time is that moment
// itself. Either as seconds since the epoch, or the one-line reason it is
// refused: a moment before now, one more than a year ahead, a local time
// that the clock skips (a change to summer time).
struct ResolvedMoment {
  std::optional<std::int64_t> seconds;
  std::string refusal;
};
ResolvedMoment ResolveMoment(std::string_view option, std::string_view text, std::int64_t nowNs);

// A date and time as seconds since the epoch, or nothing when the local clock
// skips it; a time of day alone gives nothing.
std::optional<std::int64_t> LocalSeconds(const MomentText& moment);

// The local date at `seconds` since the epoch.
CalendarDate LocalDateAt(std::int64_t seconds);

// The local date now, as the programs read it for --year next.
CalendarDate LocalToday();

// CLOCK_REALTIME in nanoseconds since the epoch.
std::int64_t WallClockNow();

}  // namespace newyear
