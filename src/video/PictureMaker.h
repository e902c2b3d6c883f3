// The encoders' pictures made straight from a picture of palette indices:
// every colour looked up once in a 256-entry table, each source pixel repeated
// over the columns and rows the scale gives it, no full-size RGB picture in
// between.
//  - Y'CbCr 4:2:0, BT.709, limited range, as the lossy videos are tagged:
//    Y' = 16 + 219 E'y, Cb = 128 + 224 (E'b - E'y) / 1.8556,
//    Cr = 128 + 224 (E'r - E'y) / 1.5748, E' = level / 255, each rounded to
//    the nearest; the chroma sited as H.264 and MPEG-2 site it ("left"): at
//    the even columns, halfway between the two rows of each pair, so its value
//    is that column's colour, the mean of the two rows' where they differ.
//  - B, G, R, 0 per pixel for the lossless video.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "export/IndexedImage.h"
#include "export/Scaler.h"

namespace newyear {

struct YCbCr {
  double y;
  double cb;
  double cr;
};

// The exact values of one colour, before rounding.
YCbCr Bt709LimitedRange(const Rgb& colour);

// To the nearest of 0..255.
std::uint8_t RoundLevel(double value);

struct PlaneView {
  std::uint8_t* data;
  std::ptrdiff_t stride;
};

class PictureMaker {
 public:
  // Throws std::invalid_argument for a size or scale that gives no picture.
  PictureMaker(const ColourTable& colours, int sourceWidth, int sourceHeight, ScaleOptions scale);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // `source` is sourceWidth x sourceHeight indices, row after row. The
  // planes are Width() x Height(), and half that (rounded up) for Cb and Cr.
  void MakeYuv420(const std::uint8_t* source, PlaneView y, PlaneView cb, PlaneView cr) const;
  void MakeBgr0(const std::uint8_t* source, PlaneView bgr0) const;

 private:
  int sourceWidth_;
  int sourceHeight_;
  int scale_;
  int width_;
  int height_;
  std::vector<int> sourceRow_;       // of each row
  std::vector<int> chromaColumn_;    // the source column of each chroma column
  std::array<std::uint8_t, 256> luma_{};
  std::array<std::uint8_t, 256> cb_{};
  std::array<std::uint8_t, 256> cr_{};
  std::array<double, 256> cbExact_{};
  std::array<double, 256> crExact_{};
  std::array<std::array<std::uint8_t, 4>, 256> bgr0_{};
};

}  // namespace newyear
