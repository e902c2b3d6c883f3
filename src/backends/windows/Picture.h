// The 320x200 frame scaled into a Windows window by the Linux window's rule
// (machine/Letterbox.h), as palette indices for an 8-bit DIB.
#pragma once

#include <cstdint>
#include <vector>

namespace newyear {

// Rows of a top-down 8-bit DIB of the picture's size, each row padded to 4
// bytes as GDI wants them.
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
