// Every program's --year option says the same: its help, and the reason a
// text is refused.
#pragma once

#include <string>
#include <string_view>

namespace newyear {

inline constexpr const char* kYearOptionHelp =
    "The year the greeting names, four digits from 1000 to 9999 (default 2000, the show as it always was): "
    "the digit writers write its digits, and nothing else changes";

// Why `text` is no year (one line, without the program's name).
std::string YearRefusal(std::string_view text);

}  // namespace newyear
