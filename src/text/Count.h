// Counts on the command line: decimal digits only (Digits.h), within a range.
// The reason a text is refused is a kind, for the command line to say in the
// user's language.
#pragma once

#include <cstdint>
#include <string_view>

namespace newyear {

enum class CountRefusal {
  kNone,
  kEmpty,
  kNotDigits,   // anything but decimal digits
  kOutOfRange,  // digits, but below the least or above the most (however many digits)
};

struct CountReading {
  std::int64_t value = 0;  // with kNone
  CountRefusal refusal = CountRefusal::kNone;
};

CountReading ReadCount(std::string_view text, std::int64_t min, std::int64_t max);

}  // namespace newyear
