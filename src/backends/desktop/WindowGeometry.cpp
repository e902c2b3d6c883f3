#include "backends/desktop/WindowGeometry.h"

#include <cstddef>
#include <cstdint>

#include "cli/Translate.h"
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

ScreenRect PlaceWindow(const WindowGeometry& geometry, const ScreenRect& display, ScreenRect fallbackSize) {
  ScreenRect rect;
  rect.w = geometry.width.value_or(fallbackSize.w);
  rect.h = geometry.height.value_or(fallbackSize.h);
  if (geometry.x) {
    rect.x = display.x + (geometry.fromRight ? display.w - rect.w - *geometry.x : *geometry.x);
    rect.y = display.y + (geometry.fromBottom ? display.h - rect.h - *geometry.y : *geometry.y);
  } else {
    rect.x = display.x + (display.w - rect.w) / 2;
    rect.y = display.y + (display.h - rect.h) / 2;
  }
  return rect;
}

DisplayChoice ChooseDisplay(int wanted, const std::vector<ScreenRect>& displays) {
  DisplayChoice choice;
  if (wanted >= 0 && static_cast<std::size_t>(wanted) < displays.size()) {
    choice.index = wanted;
    return choice;
  }
  std::string listed;
  for (std::size_t k = 0; k < displays.size(); ++k) {
    const ScreenRect& d = displays[k];
    listed += (k == 0 ? "" : ", ") + std::to_string(k) + ": " + std::to_string(d.w) + "x" + std::to_string(d.h) +
              "+" + std::to_string(d.x) + "+" + std::to_string(d.y);
  }
  choice.refusal = displays.empty()
                       ? Translate("--display %1%: there is no such display; SDL lists none", wanted)
                       : TranslatePlural("--display %1%: there is no such display; SDL lists %2% display (%3%)",
                                         "--display %1%: there is no such display; SDL lists %2% displays (%3%)",
                                         displays.size(), wanted, displays.size(), listed);
  return choice;
}

}  // namespace newyear
