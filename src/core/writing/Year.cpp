#include "core/writing/Year.h"

namespace newyear {

std::optional<std::int32_t> ParseYear(std::string_view text) {
  if (text.size() != 4) return std::nullopt;
  std::int32_t year = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    year = year * 10 + (c - '0');
  }
  if (year < kFirstYear) return std::nullopt;
  return year;
}

std::int32_t CelebratedYear(const CalendarDate& today) {
  constexpr std::int32_t kLastDayOfGreeting = 14;
  if (today.month == 1 && today.day <= kLastDayOfGreeting) return today.year;
  return today.year + 1;
}

std::array<std::int32_t, 4> YearDigits(std::int32_t year) {
  return {year / 1000 % 10, year / 100 % 10, year / 10 % 10, year % 10};
}

}  // namespace newyear
