// Numbers written as digits and nothing else: no sign, no space, no 0x, so
// that "010" is ten (not an octal eight) and "0x10", "1e3" or " 7" are no
// numbers at all.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace newyear {

// Whether `text` is one or more decimal digits and nothing else.
bool AllDigits(std::string_view text);

// The value `text` spells in `base` (2..36, letters of either case above 9),
// at most `max`; nothing when it is empty, holds anything but digits of that
// base, or is larger.
std::optional<std::uint64_t> DigitsValue(std::string_view text,
                                         std::uint64_t max = std::numeric_limits<std::uint64_t>::max(), int base = 10);

}  // namespace newyear
