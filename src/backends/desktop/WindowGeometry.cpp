/*
 * Turns a requested geometry and display number into a concrete rectangle and display index,
 * working only on the values passed in.
 */
#include "backends/desktop/WindowGeometry.h"

#include <cstddef>

#include "cli/Translate.h"

namespace newyear {

ScreenRect PlaceWindow(const WindowGeometry& geometry, const ScreenRect& display, ScreenRect fallbackSize) {
  ScreenRect rect;
  rect.w = geometry.width.value_or(fallbackSize.w);
  rect.h = geometry.height.value_or(fallbackSize.h);
  // Both offsets are read once x is set, so x and y must come together. From the right, 640 wide
  // and offset 10 on a 1920-wide display at x 1920 gives 1920 + 1920 - 640 - 10 = 3190.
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
  // The sign is tested before the cast, since a negative number would turn into a huge index.
  if (wanted >= 0 && static_cast<std::size_t>(wanted) < displays.size()) {
    choice.index = wanted;
    return choice;
  }
  std::string listed;
  for (std::size_t k = 0; k < displays.size(); ++k) {
    const ScreenRect& d = displays[k];
    listed += (k == 0 ? "" : ", ") + std::to_string(k) + ": " + std::to_string(d.w) + "x" + std::to_string(d.h) + "+" +
              std::to_string(d.x) + "+" + std::to_string(d.y);
  }
  // An empty index together with this text means refusal.
  choice.refusal = displays.empty()
                       ? Translate("--display %1%: there is no such display; SDL lists none", wanted)
                       : TranslatePlural("--display %1%: there is no such display; SDL lists %2% display (%3%)",
                                         "--display %1%: there is no such display; SDL lists %2% displays (%3%)",
                                         displays.size(), wanted, displays.size(), listed);
  return choice;
}

}  // namespace newyear
