#include "cli/Moment.h"

#include <ctime>

#include "cli/Translate.h"
#include "machine/Ticks.h"

namespace newyear {

namespace {

constexpr std::int64_t kLongestWaitSeconds = 366LL * 24 * 3600;

// Exactly `count` decimal digits at `at`, or nothing.
std::optional<std::int32_t> Digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  std::int32_t value = 0;
  for (std::size_t k = at; k < at + count; ++k) {
    const char c = text[k];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool ParseTimeOfDay(std::string_view text, MomentText& moment) {
  if (text.size() != 5 && text.size() != 8) return false;
  const auto hour = Digits(text, 0, 2);
  const auto minute = Digits(text, 3, 2);
  if (!hour || !minute || text[2] != ':' || *hour > 23 || *minute > 59) return false;
  moment.hour = *hour;
  moment.minute = *minute;
  if (text.size() == 8) {
    const auto second = Digits(text, 6, 2);
    if (!second || text[5] != ':' || *second > 59) return false;
    moment.second = *second;
  }
  return true;
}

bool LeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::int32_t DaysInMonth(std::int32_t year, std::int32_t month) {
  constexpr std::int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

std::tm LocalTm(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// The moment the local clock shows the given fields, and whether it shows
// them at all (a local time skipped by a change to summer time does not).
std::optional<std::int64_t> LocalMoment(std::int32_t year, std::int32_t month, std::int32_t day, const MomentText& at) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = at.hour;
  fields.tm_min = at.minute;
  fields.tm_sec = at.second;
  fields.tm_isdst = -1;
  const std::time_t t = mktime(&fields);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  const std::tm shown = LocalTm(t);
  if (shown.tm_hour != at.hour || shown.tm_min != at.minute || shown.tm_sec != at.second) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

}  // namespace

std::optional<MomentText> ParseMoment(std::string_view text) {
  MomentText moment;
  if (text.size() <= 8) return ParseTimeOfDay(text, moment) ? std::optional(moment) : std::nullopt;
  const auto year = Digits(text, 0, 4);
  const auto month = Digits(text, 5, 2);
  const auto day = Digits(text, 8, 2);
  if (!year || !month || !day || text[4] != '-' || text[7] != '-' || text.size() < 11 || text[10] != 'T') {
    return std::nullopt;
  }
  if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month)) return std::nullopt;
  if (!ParseTimeOfDay(text.substr(11), moment)) return std::nullopt;
  moment.dated = true;
  moment.year = *year;
  moment.month = *month;
  moment.day = *day;
  return moment;
}

ResolvedMoment ResolveMoment(std::string_view option, std::string_view text, std::int64_t nowNs) {
  ResolvedMoment resolved;
  const std::string named = std::string(option) + " " + std::string(text);  // "--at 00:00"
  const std::optional<MomentText> moment = ParseMoment(text);
  if (!moment) {
    resolved.refusal = Translate("%1%: a time is HH:MM or HH:MM:SS, or a date and time YYYY-MM-DDTHH:MM[:SS]", named);
    return resolved;
  }
  const std::int64_t nowSeconds = nowNs / kNanosecondsPerSecond;
  const auto after = [nowNs](std::int64_t seconds) { return seconds * kNanosecondsPerSecond >= nowNs; };
  std::optional<std::int64_t> when;
  if (moment->dated) {
    when = LocalMoment(moment->year, moment->month, moment->day, *moment);
    if (when && !after(*when)) {
      resolved.refusal = Translate("%1%: that moment has passed", named);
      return resolved;
    }
  } else {
    // Today's, or the first day on which the clock shows it and it is still to come.
    const std::tm today = LocalTm(nowSeconds);
    for (std::int32_t ahead = 0; ahead <= 2 && !(when && after(*when)); ++ahead) {
      when = LocalMoment(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday + ahead, *moment);
    }
  }
  if (!when || !after(*when)) {
    resolved.refusal = Translate("%1%: the local clock skips that time", named);
    return resolved;
  }
  if (*when - nowSeconds > kLongestWaitSeconds) {
    resolved.refusal = Translate("%1%: that is more than a year ahead", named);
    return resolved;
  }
  resolved.seconds = when;
  return resolved;
}

std::optional<std::int64_t> LocalSeconds(const MomentText& moment) {
  if (!moment.dated) return std::nullopt;
  return LocalMoment(moment.year, moment.month, moment.day, moment);
}

CalendarDate LocalDateAt(std::int64_t seconds) {
  const std::tm local = LocalTm(seconds);
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

CalendarDate LocalToday() { return LocalDateAt(WallClockNow() / kNanosecondsPerSecond); }

std::int64_t WallClockNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

}  // namespace newyear
