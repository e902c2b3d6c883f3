// What the page gives the show: a 320x200 canvas, a line of text for the end
// of the show, and the browser's console.
#pragma once

#include <cstdint>
#include <string_view>

namespace newyear {

class WebScreen {
 public:
  virtual ~WebScreen() = default;
  // The canvas goes black.
  virtual void Clear() = 0;
  // Shows 320x200 opaque RGBA pixels (256,000 bytes), row after row.
  virtual void Present(const std::uint8_t* rgba) = 0;
  // The canvas goes black and the line saying the show has ended appears.
  virtual void ShowEnded() = 0;
  virtual void ConsoleLine(std::string_view line) = 0;
};

}  // namespace newyear
