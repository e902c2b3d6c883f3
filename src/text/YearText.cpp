/*
 * Reads a year as digits or as the word for the next one, both kept within kFirstYear and
 * kLastYear.
 */
#include "text/YearText.h"

#include <algorithm>

#include "text/Digits.h"

namespace newyear {

std::optional<std::int32_t> ParseYear(std::string_view text) {
  const std::optional<std::uint64_t> year = DigitsValue(text, kLastYear);
  // The length is tested apart from the value: 02025 has a value in range but five digits.
  if (text.size() != 4 || !year || *year < kFirstYear) return std::nullopt;
  return static_cast<std::int32_t>(*year);
}

std::int32_t NextYear(const CalendarDate& today) { return std::clamp(CelebratedYear(today), kFirstYear, kLastYear); }

std::optional<std::int32_t> YearNamed(std::string_view text, const CalendarDate& today) {
  if (text == kNextYearWord) return NextYear(today);
  return ParseYear(text);
}

}  // namespace newyear
