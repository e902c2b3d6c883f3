/*
 * Picks the year to greet from a date and splits a year into decimal digits.
 */
#include "core/writing/Year.h"

namespace newyear {

std::int32_t CelebratedYear(const CalendarDate& today) {
  constexpr std::int32_t kLastDayOfGreeting = 14;
  if (today.month == 1 && today.day <= kLastDayOfGreeting) return today.year;
  return today.year + 1;
}

std::array<std::int32_t, 4> YearDigits(std::int32_t year) {
  // Digits above the thousands drop out: 12000 gives 2, 0, 0, 0.
  return {year / 1000 % 10, year / 100 % 10, year / 10 % 10, year % 10};
}

}  // namespace newyear
