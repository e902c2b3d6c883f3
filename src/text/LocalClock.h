// The wall clock and the local time zone: the only calls of this layer that
// differ from one system to another. The C library's (TZ) in LocalClock.cpp;
// on Windows, whose C library converts only 1970 to 3000, Windows' own in
// LocalClockWindows.cpp.
#pragma once

#include <cstdint>
#include <optional>

#include "text/Moment.h"

namespace newyear {

// The real-time clock now.
WallTime WallClockNow();

// The local date and time at `seconds` since the epoch.
DateTime LocalDateTimeAt(std::int64_t seconds);

// The seconds since the epoch that the C library gives for the local date
// and time `local` (a time the clock skips comes out as some other one);
// nothing when it gives none.
std::optional<std::int64_t> LocalClockSeconds(const DateTime& local);

}  // namespace newyear
