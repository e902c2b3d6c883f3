// Where the 320x200 frame goes in a Windows window, and the frame scaled
// there: the VGA screen's 4:3 shape, as large as fits, centred, each window
// pixel showing the frame pixel under its centre (the same rule as the
// Linux window), as palette indices for an 8-bit DIB.
#pragma once

#include <cstdint>
#include <vector>

namespace newyear {

struct WinRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const WinRect&, const WinRect&) = default;
};

// The largest 4:3 rectangle centred in an area of w x h, each side rounded
// to the nearest pixel; empty for an empty area.
WinRect FourThreeRect(int w, int h);

// The 4:3 window size to open with on a work area of w x h: 960x720 when it
// fits in 90 % of it, else the largest whole 4x3 step that does (320x240 at
// least while the area holds it).
WinRect OpeningSize(int w, int h);

// Rows of a bottom-up-free (top-down) 8-bit DIB of the picture's size, each
// row padded to 4 bytes as GDI wants them.
class ScaledPicture {
 public:
  // Sets up for a picture of w x h pixels (w, h >= 1).
  void Resize(int w, int h);
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  // Scales the 64,000 palette indices into the rows.
  void Paint(const std::uint8_t* frame);
  const std::uint8_t* Rows() const { return rows_.data(); }

 private:
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<int> sourceX_;
  std::vector<int> sourceY_;
  std::vector<std::uint8_t> rows_;
};

}  // namespace newyear
