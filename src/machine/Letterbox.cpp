#include "machine/Letterbox.h"

#include <algorithm>

namespace newyear {

PixelRect LetterboxRect(PixelSize window) {
  if (window.w <= 0 || window.h <= 0) return {};
  const std::int64_t w = window.w;
  const std::int64_t h = window.h;
  PixelRect rect;
  if (3 * w >= 4 * h) {  // wider than 4:3: bars left and right
    rect.h = window.h;
    rect.w = static_cast<int>((8 * h + 3) / 6);  // round(4h/3)
  } else {                                       // taller than 4:3: bars above and below
    rect.w = window.w;
    rect.h = static_cast<int>((6 * w + 4) / 8);  // round(3w/4)
  }
  rect.w = std::max(rect.w, 1);
  rect.h = std::max(rect.h, 1);
  rect.x = (window.w - rect.w) / 2;
  rect.y = (window.h - rect.h) / 2;
  return rect;
}

PixelSize InitialWindowSize(PixelSize usableArea) {
  if (usableArea.w <= 0 || usableArea.h <= 0) return kPreferredWindowSize;
  const int roomW = usableArea.w * 9 / 10;
  const int roomH = usableArea.h * 9 / 10;
  // Whole steps of 4x3 pixels keep the shape exact.
  const int steps = std::min({roomW / 4, roomH / 3, kPreferredWindowSize.w / 4});
  if (steps >= kSmallestWindowSize.w / 4) return PixelSize{4 * steps, 3 * steps};
  // Too small for 320x240 and a margin: as large as the area itself allows.
  const int fitting = std::min({usableArea.w / 4, usableArea.h / 3, kSmallestWindowSize.w / 4});
  return PixelSize{4 * std::max(fitting, 1), 3 * std::max(fitting, 1)};
}

std::vector<int> NearestSourceTable(int length, int sourceLength) {
  std::vector<int> table(static_cast<std::size_t>(std::max(length, 0)));
  for (int d = 0; d < length; ++d) {
    // The centre of destination pixel d lies at (d + 1/2) * sourceLength / length.
    const std::int64_t source =
        (2 * static_cast<std::int64_t>(d) + 1) * sourceLength / (2 * static_cast<std::int64_t>(length));
    table[static_cast<std::size_t>(d)] = static_cast<int>(source);
  }
  return table;
}

}  // namespace newyear
