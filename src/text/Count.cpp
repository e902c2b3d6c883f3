/*
 * Checks the text in stages, so each kind of refusal is told apart.
 */
#include "text/Count.h"

#include "text/Digits.h"

namespace newyear {

CountReading ReadCount(std::string_view text, std::int64_t min, std::int64_t max) {
  if (text.empty()) return {0, CountRefusal::kEmpty};
  if (!AllDigits(text)) return {0, CountRefusal::kNotDigits};
  // A negative max is parsed as 0, then refused below whatever the digits.
  const std::optional<std::uint64_t> value = DigitsValue(text, max < 0 ? 0 : static_cast<std::uint64_t>(max));
  if (!value || static_cast<std::int64_t>(*value) < min || max < 0) return {0, CountRefusal::kOutOfRange};
  return {static_cast<std::int64_t>(*value), CountRefusal::kNone};
}

}  // namespace newyear
