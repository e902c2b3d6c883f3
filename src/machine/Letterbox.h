// Where the 320x200 frame goes in a window: the VGA screen's 4:3 shape (each
// pixel 1.2 times as tall as wide), as large as fits, centred, with black
// bars on the two sides that are left over; each window pixel shows the
// frame pixel under its centre. One rule for every window back end.
#pragma once

#include <cstdint>
#include <vector>

namespace newyear {

struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct PixelSize {
  int w = 0;
  int h = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

inline constexpr PixelSize kPreferredWindowSize{960, 720};
inline constexpr PixelSize kSmallestWindowSize{320, 240};

// The largest 4:3 rectangle centred in a window of this size, each side
// rounded to the nearest pixel; empty for an empty window.
PixelRect LetterboxRect(PixelSize window);

// The window size to open with on a desktop whose usable area is this size
// (w or h <= 0: unknown): 960x720 when it fits in 90 % of that area (the rest
// is left for the title bar and frame), otherwise the largest 4:3 size that
// does, but not below 320x240; on an area too small for that, the largest
// 4:3 size that fits in the area itself (320x240 at most).
PixelSize InitialWindowSize(PixelSize usableArea);

// For each of `length` destination pixels along one axis, the source pixel
// (0..sourceLength-1) under its centre.
std::vector<int> NearestSourceTable(int length, int sourceLength);

}  // namespace newyear
