#include "backends/web/WebYear.h"

#include <algorithm>

namespace newyear {

std::int32_t ComingYear(const CalendarDate& today) {
  return std::clamp(CelebratedYear(today), kFirstYear, kLastYear);
}

std::optional<std::int32_t> PageYear(std::optional<std::string_view> parameter, const CalendarDate& today) {
  if (!parameter || *parameter == "next") return ComingYear(today);
  return ParseYear(*parameter);
}

}  // namespace newyear
