// The year the screensaver greets, as its settings keep it per user (a
// string value in the registry): "next" for the New Year being celebrated,
// or four digits (2000: the show as it always was). A value that is
// missing, of another kind, corrupt or out of range means the default, the
// celebrated year.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/writing/Year.h"
#include "text/YearText.h"

namespace newyear {

inline constexpr const wchar_t* kSettingsKey = L"Software\\newyear-show";
inline constexpr const wchar_t* kYearValue = L"Year";
inline constexpr std::string_view kNextYearSetting = "next";

struct YearSetting {
  bool next = true;  // the celebrated year; else `year`
  std::int32_t year = kDefinedYear;
  friend bool operator==(const YearSetting&, const YearSetting&) = default;
};

// The stored value, or nothing when there is none (or not a string).
YearSetting ReadYearSetting(std::optional<std::string_view> stored);

// What to store for the setting.
std::string YearSettingText(const YearSetting& setting);

// The year the setting names on `today` (the next one as --year next names it).
std::int32_t SettingYear(const YearSetting& setting, const CalendarDate& today);

}  // namespace newyear
