/*
 * Converts the screensaver's year setting from and to its stored text, and works out its year for
 * a given date.
 */
#include "backends/windows/YearSetting.h"

namespace newyear {

YearSetting ReadYearSetting(std::optional<std::string_view> stored) {
  if (!stored) return {};
  if (const std::optional<std::int32_t> year = ParseYear(*stored)) return YearSetting{false, *year};
  return {};
}

std::string YearSettingText(const YearSetting& setting) {
  // While `next` is true `year` is ignored, so its value is not stored.
  return setting.next ? std::string(kNextYearSetting) : std::to_string(setting.year);
}

std::int32_t SettingYear(const YearSetting& setting, const CalendarDate& today) {
  return setting.next ? NextYear(today) : setting.year;
}

}  // namespace newyear
