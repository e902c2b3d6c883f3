// The year a greeting is asked for, as every program reads it (--year, the
// page's ?year=): four digits, or the word that asks for the New Year being
// celebrated.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/writing/Year.h"

namespace newyear {

inline constexpr std::string_view kNextYearWord = "next";

// A year written as exactly four decimal digits, 1000..9999: no sign, no
// spaces, no leading zero. Anything else gives nothing.
std::optional<std::int32_t> ParseYear(std::string_view text);

// The New Year celebrated on `today` (CelebratedYear), kept within the years
// the show can write: from the last days of 9999 on it stays 9999, and before
// the year 1000 it is 1000.
std::int32_t NextYear(const CalendarDate& today);

// The year `text` names on `today`: four digits, or the next word for
// NextYear; nothing when it is neither.
std::optional<std::int32_t> YearNamed(std::string_view text, const CalendarDate& today);

}  // namespace newyear
