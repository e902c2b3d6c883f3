// The encoders' pictures made straight from a picture of palette indices:
// every colour looked up once in a 256-entry table, each source pixel repeated
// over the columns and rows the scale gives it, no full-size RGB picture in
// between.
//  - Y'CbCr 4:2:0, BT.709, limited range, as the lossy videos are tagged:
//    Y' = 16 + 219 E'y, Cb = 128 + 224 (E'b - E'y) / 1.8556,
//    Cr = 128 + 224 (E'r - E'y) / 1.5748, E' = level / 255, each rounded to
//    the nearest; the chroma sited as H.264 and MPEG-2 site it ("left"): at
//    the even columns, halfway between the two rows of each pair, so its value
//    is that column's colour. Where two source rows of different colours
//    meet inside a pair of rows, the pair's one chroma sample cannot be both:
//    the sample and the four luma values under it are then the ones whose
//    colours, decoded as FFmpeg decodes 4:2:0 (each chroma sample over its
//    2x2 block, the result clipped to 0..255), come closest to the two
//    colours (least squared error). A colour above black mostly comes back
//    exact: the black row takes the colour's chroma and a luma below 16 that
//    clips it back to black. Without that, the mean of the two rows' chroma
//    left a sixth of every coloured pixel at 1280x960 with half its colour.
//  - B, G, R, 0 per pixel for the lossless video.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// A limited-range BT.709 sample decoded to R, G, B, clipped to 0..255, not
// rounded.
std::array<double, 3> DecodeBt709LimitedRange(int y, int cb, int cr);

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
  // The values for two colours meeting are worked out the first time the
  // pair meets and kept; a copy of the maker shares them with its original,
  // and makers sharing them may make pictures on several threads at once.
  void MakeYuv420(const std::uint8_t* source, PlaneView y, PlaneView cb, PlaneView cr) const;
  void MakeBgr0(const std::uint8_t* source, PlaneView bgr0) const;

 private:
  int sourceWidth_;
  int sourceHeight_;
  int scale_;
  int width_;
  int height_;
  std::vector<int> sourceRow_;     // of each row
  std::vector<int> chromaColumn_;  // the source column of each chroma column
  std::array<std::uint8_t, 256> luma_{};
  std::array<std::uint8_t, 256> cb_{};
  std::array<std::uint8_t, 256> cr_{};
  std::array<double, 256> cbExact_{};
  std::array<double, 256> crExact_{};
  std::array<std::array<std::uint8_t, 4>, 256> bgr0_{};
  ColourTable colours_;

  // The one chroma sample of a 2x2 block over two source rows of different
  // colours, and the lumas of the block's upper and lower rows under it.
  struct SharedChroma {
    std::uint8_t cb;
    std::uint8_t cr;
    std::uint8_t upperY;
    std::uint8_t lowerY;
  };
  // By upper * 256 + lower: the pair's four values, with kKnown set once
  // they are worked out (the same values, whichever thread works them out).
  using SharedChromaTable = std::vector<std::atomic<std::uint64_t>>;
  static constexpr std::uint64_t kKnown = std::uint64_t{1} << 32;
  SharedChroma SharedChromaOf(std::uint8_t upper, std::uint8_t lower) const;
  SharedChroma ComputeSharedChroma(std::uint8_t upper, std::uint8_t lower) const;
  void MakeSharedChromaRow(const std::uint8_t* upper, const std::uint8_t* lower, std::uint8_t* upperY,
                           std::ptrdiff_t strideY, std::uint8_t* outB, std::uint8_t* outR) const;
  std::shared_ptr<SharedChromaTable> sharedChroma_;
};

}  // namespace newyear
