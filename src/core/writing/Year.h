// The year the greeting names. The show as it stands greets 2000; any other
// year of four digits gives the four digit writers that year's figures and
// changes nothing else.
#pragma once

#include <array>
#include <cstdint>

namespace newyear {

inline constexpr std::int32_t kDefinedYear = 2000;
inline constexpr std::int32_t kFirstYear = 1000;
inline constexpr std::int32_t kLastYear = 9999;

// A day of the local calendar, as the back end reads it from its clock: the
// core never reads one itself.
struct CalendarDate {
  std::int32_t year = 0;
  std::int32_t month = 0;  // 1..12
  std::int32_t day = 0;    // 1..31
};

// The year of the New Year being celebrated on `today`: the year of the
// coming 1 January, except from 1 to 14 January, when the year just begun is
// still the one people greet.
std::int32_t CelebratedYear(const CalendarDate& today);

// The year's digits from the first: the one writer 4 writes, then those of
// writers 3, 2 and 1.
std::array<std::int32_t, 4> YearDigits(std::int32_t year);

}  // namespace newyear
