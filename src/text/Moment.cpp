/*
 * Reads a moment as text, then sets it against the clock. ParseMoment checks only form and
 * calendar; ResolveMoment brings in the time zone through LocalSeconds, which turns the fields
 * into epoch seconds and back again to tell a skipped local time from a real one. Comparisons and
 * limits run in whole seconds; NanosecondsUntil alone goes finer.
 */
#include "text/Moment.h"

#include <chrono>

#include "machine/Ticks.h"
#include "text/Digits.h"
#include "text/LocalClock.h"

namespace newyear {

namespace {

constexpr std::int64_t kLongestWaitSeconds = 366LL * 24 * 3600;

// Exactly two or four decimal digits at `at`, or nothing.
std::optional<std::int32_t> Digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  const std::optional<std::uint64_t> value = DigitsValue(text.substr(at, count));
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

// The length fixes where each field and colon stands. On false `at` may be half filled, so the
// caller must drop it.
bool ParseTimeOfDay(std::string_view text, DateTime& at) {
  if (text.size() != 5 && text.size() != 8) return false;
  const auto hour = Digits(text, 0, 2);
  const auto minute = Digits(text, 3, 2);
  if (!hour || !minute || text[2] != ':' || *hour > 23 || *minute > 59) return false;
  at.hour = *hour;
  at.minute = *minute;
  if (text.size() == 8) {
    const auto second = Digits(text, 6, 2);
    if (!second || text[5] != ':' || *second > 59) return false;
    at.second = *second;
  }
  return true;
}

std::chrono::year_month_day CalendarDay(std::int32_t year, std::int32_t month, std::int32_t day) {
  return {std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
          std::chrono::day{static_cast<unsigned>(day)}};
}

// `local` with its date moved on by `days`.
DateTime DaysLater(DateTime local, std::int32_t days) {
  // Goes through a day count, so month and year ends carry: 2024-12-31 and one day give
  // 2025-01-01.
  const std::chrono::year_month_day later{std::chrono::sys_days{CalendarDay(local.year, local.month, local.day)} +
                                          std::chrono::days{days}};
  local.year = static_cast<std::int32_t>(later.year());
  local.month = static_cast<std::int32_t>(static_cast<unsigned>(later.month()));
  local.day = static_cast<std::int32_t>(static_cast<unsigned>(later.day()));
  return local;
}

}  // namespace

std::optional<MomentText> ParseMoment(std::string_view text) {
  MomentText moment;
  // The longest time of day has 8 characters and the shortest date and time 16, so the length
  // alone picks the form.
  if (text.size() <= 8) return ParseTimeOfDay(text, moment.at) ? std::optional(moment) : std::nullopt;
  const auto year = Digits(text, 0, 4);
  const auto month = Digits(text, 5, 2);
  const auto day = Digits(text, 8, 2);
  if (!year || !month || !day || text[4] != '-' || text[7] != '-' || text.size() < 11 || text[10] != 'T') {
    return std::nullopt;
  }
  // ok() refuses days the month lacks, such as 2025-02-29, which mktime would roll into March.
  if (!CalendarDay(*year, *month, *day).ok() || !ParseTimeOfDay(text.substr(11), moment.at)) return std::nullopt;
  moment.dated = true;
  moment.at.year = *year;
  moment.at.month = *month;
  moment.at.day = *day;
  return moment;
}

// From 10 s and 250,000,000 ns to second 12 this gives 1,750,000,000.
std::int64_t NanosecondsUntil(const WallTime& from, std::int64_t seconds) {
  return (seconds - from.seconds) * kNanosecondsPerSecond - from.nanoseconds;
}

ResolvedMoment ResolveMoment(std::string_view text, const WallTime& now) {
  const std::optional<MomentText> moment = ParseMoment(text);
  if (!moment) return {std::nullopt, MomentRefusal::kNotAMoment};
  // In whole seconds first: a moment centuries away has no nanosecond count.
  const auto reached = [&now](std::int64_t seconds) {
    // A moment equal to now still counts at nanosecond 0; any later in that second it has passed.
    return seconds > now.seconds || (seconds == now.seconds && now.nanoseconds == 0);
  };
  std::optional<std::int64_t> when;
  if (moment->dated) {
    when = LocalSeconds(moment->at);
    if (when && !reached(*when)) return {std::nullopt, MomentRefusal::kPassed};
  } else {
    // Today's, or the first day on which the clock shows it and it is still to come.
    const DateTime today = LocalDateTimeAt(now.seconds);
    // Three days are tried because today's time may have passed and tomorrow's be skipped: at
    // 10:00, before a night that jumps from 02:00 to 03:00, 02:30 is found on the day after
    // tomorrow.
    for (std::int32_t ahead = 0; ahead <= 2 && !(when && reached(*when)); ++ahead) {
      DateTime wanted = DaysLater(today, ahead);
      wanted.hour = moment->at.hour;
      wanted.minute = moment->at.minute;
      wanted.second = moment->at.second;
      when = LocalSeconds(wanted);
    }
  }
  // For a date and time only an empty `when` is left to catch here; a passed one has already
  // returned.
  if (!when || !reached(*when)) return {std::nullopt, MomentRefusal::kSkipped};
  // The limit is 366 days, so the same date next year is accepted even across a leap day.
  if (*when - now.seconds > kLongestWaitSeconds) return {std::nullopt, MomentRefusal::kTooFarAhead};
  return {when, MomentRefusal::kNone};
}

std::optional<std::int64_t> LocalSeconds(const DateTime& local) {
  // The whole date and time must come back: a skipped hour comes out as
  // another hour, a skipped day as another day.
  const std::optional<std::int64_t> seconds = LocalClockSeconds(local);
  if (!seconds || LocalDateTimeAt(*seconds) != local) return std::nullopt;
  return seconds;
}

CalendarDate LocalDateAt(std::int64_t seconds) {
  const DateTime local = LocalDateTimeAt(seconds);
  return CalendarDate{local.year, local.month, local.day};
}

CalendarDate LocalToday() { return LocalDateAt(WallClockNow().seconds); }

}  // namespace newyear
