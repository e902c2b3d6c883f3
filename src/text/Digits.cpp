#include "text/Digits.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace newyear {

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> DigitsValue(std::string_view text, std::uint64_t max, int base) {
  // An unsigned from_chars takes no sign, no space and no prefix.
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || error != std::errc() || stop != end || value > max) return std::nullopt;
  return value;
}

}  // namespace newyear
