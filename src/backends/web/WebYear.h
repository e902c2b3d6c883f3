// The year a page greets, from its address: ?year=YYYY, or the year of its
// own page (/2027/), or ?year=next; with neither, the coming New Year's.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/writing/Year.h"

namespace newyear {

// `parameter` is the address's year text (nothing when it names none, which
// is next); `today` the visitor's local date. Nothing when the text is no year.
std::optional<std::int32_t> PageYear(std::optional<std::string_view> parameter, const CalendarDate& today);

}  // namespace newyear
