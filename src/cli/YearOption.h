// Every program's --year option says the same: its help, and the reason a
// text is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/Translate.h"
#include "core/writing/Year.h"
#include "text/YearText.h"

namespace newyear {

inline constexpr const char* kYearOptionHelp = ForTranslation(
    "The year the greeting names, four digits from 1000 to 9999 (default 2000, the show as it always was): "
    "the digit writers write its digits, and nothing else changes. 'next' is the New Year being celebrated by "
    "the local date: the year of the coming 1 January, or from 1 to 14 January the year just begun (never past "
    "9999, nor before 1000)");

// Why `text` is no year (one line, without the program's name).
std::string YearRefusal(std::string_view text);

// The year --year names as given (already checked): empty for the show's own
// 2000, "next" for NextYear(today), or four digits.
std::int32_t ChosenYear(std::string_view given, const CalendarDate& today);

}  // namespace newyear
