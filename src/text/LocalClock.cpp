/*
 * Converts between epoch seconds and local calendar fields through the C library, whose tm counts
 * years from 1900 and months from 0.
 */
#include "text/LocalClock.h"

#include <ctime>

namespace newyear {

WallTime WallClockNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return WallTime{static_cast<std::int64_t>(now.tv_sec), static_cast<std::int32_t>(now.tv_nsec)};
}

DateTime LocalDateTimeAt(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::optional<std::int64_t> LocalClockSeconds(const DateTime& local) {
  std::tm fields{};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_sec = local.second;
  // -1 has mktime work out whether summer time holds on that date; 0 would take a summer date as
  // standard time and come out shifted.
  fields.tm_isdst = -1;
  const std::time_t t = mktime(&fields);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

}  // namespace newyear
