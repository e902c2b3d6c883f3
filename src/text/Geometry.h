// A window's size and place as X11 writes it, WxH[+X+Y] (an offset with '-'
// counts from the right or bottom edge), as every window back end reads it.
#pragma once

#include <optional>
#include <string_view>

namespace newyear {

struct WindowGeometry {
  std::optional<int> width;  // with height, or neither
  std::optional<int> height;
  std::optional<int> x;  // with y, or neither
  std::optional<int> y;
  bool fromRight = false;   // -X: x counts from the right edge to the window's right edge
  bool fromBottom = false;  // -Y
  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

// The largest size, and offset either way, a geometry may give.
inline constexpr int kLargestGeometry = 16384;

// [=][WxH][{+-}X{+-}Y], at least a size or a place; sizes 1..16384, offsets
// up to 16384 either way. Anything else gives nothing.
std::optional<WindowGeometry> ParseGeometry(std::string_view text);

// Whether `text` holds a number above kLargestGeometry, the reason to name
// when it is no geometry.
bool GeometryBeyondLimit(std::string_view text);

}  // namespace newyear
