#include "text/Geometry.h"

#include <cstddef>
#include <cstdint>

#include "text/Digits.h"

namespace newyear {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits at `at`, moved past; nothing when there are none or the
// number is above the limit.
std::optional<int> Number(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  const std::optional<std::uint64_t> value = DigitsValue(text.substr(start, at - start), kLargestGeometry);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

// The size part, WxH, from `at` (which it moves past it); false when it is malformed.
bool ParseSize(std::string_view text, std::size_t& at, WindowGeometry& geometry) {
  const std::optional<int> w = Number(text, at);
  if (!w || at >= text.size() || (text[at] != 'x' && text[at] != 'X')) return false;
  ++at;
  const std::optional<int> h = Number(text, at);
  if (!h || *w < 1 || *h < 1) return false;
  geometry.width = w;
  geometry.height = h;
  return true;
}

// The place part, {+-}X{+-}Y, from `at` to the end of the text.
bool ParsePlace(std::string_view text, std::size_t at, WindowGeometry& geometry) {
  const char xSign = text[at++];
  if (xSign != '+' && xSign != '-') return false;
  const std::optional<int> x = Number(text, at);
  if (!x || at >= text.size()) return false;
  const char ySign = text[at++];
  if (ySign != '+' && ySign != '-') return false;
  const std::optional<int> y = Number(text, at);
  if (!y || at != text.size()) return false;
  geometry.x = x;
  geometry.y = y;
  geometry.fromRight = xSign == '-';
  geometry.fromBottom = ySign == '-';
  return true;
}

}  // namespace

std::optional<WindowGeometry> ParseGeometry(std::string_view text) {
  WindowGeometry geometry;
  std::size_t at = 0;
  if (at < text.size() && text[at] == '=') ++at;
  if (at < text.size() && IsDigit(text[at]) && !ParseSize(text, at, geometry)) return std::nullopt;
  if (at < text.size() && !ParsePlace(text, at, geometry)) return std::nullopt;
  if (!geometry.width && !geometry.x) return std::nullopt;
  return geometry;
}

bool GeometryBeyondLimit(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!IsDigit(text[at])) {
      ++at;
    } else if (!Number(text, at)) {
      return true;
    }
  }
  return false;
}

}  // namespace newyear
