/*
 * Treats a missing year parameter as the word for next, then parses it.
 */
#include "backends/web/WebYear.h"

#include "text/YearText.h"

namespace newyear {

std::optional<std::int32_t> PageYear(std::optional<std::string_view> parameter, const CalendarDate& today) {
  return YearNamed(parameter.value_or(kNextYearWord), today);
}

}  // namespace newyear
