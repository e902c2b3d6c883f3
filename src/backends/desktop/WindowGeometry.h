// Where the show's own window goes: X11's geometry (text/Geometry.h) placed
// on a display, and the display it opens on, chosen from the displays SDL
// lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "text/Geometry.h"

namespace newyear {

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
