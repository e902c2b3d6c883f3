// Where the show's own window goes: X11's geometry, WxH[+X+Y] (an offset
// with '-' counts from the right or bottom edge), and the display it opens
// on, chosen from the displays SDL lists.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace newyear {

struct WindowGeometry {
  std::optional<int> width;   // with height, or neither
  std::optional<int> height;
  std::optional<int> x;       // with y, or neither
  std::optional<int> y;
  bool fromRight = false;     // -X: x counts from the right edge to the window's right edge
  bool fromBottom = false;    // -Y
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

struct ScreenRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The window's place and size on a display with bounds `display`: the
// geometry's size or else `fallbackSize` (w and h), its place or else the
// middle of the display.
ScreenRect PlaceWindow(const WindowGeometry& geometry, const ScreenRect& display, ScreenRect fallbackSize);

// The display the window opens and goes fullscreen on: the one asked for,
// if SDL lists it, or else nothing and the one-line reason.
struct DisplayChoice {
  std::optional<int> index;
  std::string refusal;
};
DisplayChoice ChooseDisplay(int wanted, const std::vector<ScreenRect>& displays);

}  // namespace newyear
