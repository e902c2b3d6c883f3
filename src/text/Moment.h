// A moment of the local clock as a command line or a page address names it:
// a time of day, HH:MM or HH:MM:SS (the next time the clock shows it), or a
// date and time, YYYY-MM-DDTHH:MM[:SS], any day of the years 0000 to 9999.
// Moments are whole seconds since the Unix epoch, which hold every one of
// those years; the local time zone is the C library's (TZ).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/writing/Year.h"

namespace newyear {

// A local date and time, field by field.
struct DateTime {
  std::int32_t year = 0;
  std::int32_t month = 0;  // 1..12
  std::int32_t day = 0;    // 1..31
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  bool operator==(const DateTime&) const = default;
};

struct MomentText {
  bool dated = false;  // false: a time of day, the next one to come; its date is left 0
  DateTime at;
};

// HH:MM, HH:MM:SS, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS (24-hour clock,
// two digits each, a real day of the calendar); anything else gives nothing.
std::optional<MomentText> ParseMoment(std::string_view text);

// A moment of the wall clock: seconds since the epoch and nanoseconds into
// that second.
struct WallTime {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;
};

// Nanoseconds from `from` to the start of second `seconds`: negative when it
// has begun. Exact for moments up to 292 years apart.
std::int64_t NanosecondsUntil(const WallTime& from, std::int64_t seconds);

// Why a moment is refused.
enum class MomentRefusal {
  kNone,
  kNotAMoment,   // not one of the four forms
  kPassed,       // a date and time before now
  kSkipped,      // a local time the clock skips (a change to summer time, a day left out)
  kTooFarAhead,  // more than a year ahead
};

// A time of day is the next moment from `now` at which the local clock shows
// it; a date and time is that moment itself. Either as seconds since the
// epoch, or the reason it is refused.
struct ResolvedMoment {
  std::optional<std::int64_t> seconds;
  MomentRefusal refusal = MomentRefusal::kNone;
};
ResolvedMoment ResolveMoment(std::string_view text, const WallTime& now);

// The moment the local clock shows `local`, or nothing when it never shows
// it (a skipped time or day).
std::optional<std::int64_t> LocalSeconds(const DateTime& local);

// The local date at `seconds` since the epoch.
CalendarDate LocalDateAt(std::int64_t seconds);

// The local date now, as the programs read it for --year next.
CalendarDate LocalToday();

}  // namespace newyear
