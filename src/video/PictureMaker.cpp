#include "video/PictureMaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace newyear {

namespace {

constexpr double kRedWeight = 0.2126;
constexpr double kBlueWeight = 0.0722;
constexpr double kGreenWeight = 1 - kRedWeight - kBlueWeight;

using Table = std::array<std::uint8_t, 256>;

// Each of `count` indices looked up and written kRepeat times: the repeat
// known to the compiler, so no call and no loop per pixel.
template <int kRepeat>
void RepeatLookUp(const std::uint8_t* in, int count, const Table& table, std::uint8_t* out) {
  for (int x = 0; x < count; ++x, out += kRepeat) {
    const std::uint8_t value = table[in[x]];
    for (int k = 0; k < kRepeat; ++k) out[k] = value;
  }
}

void RepeatLookUp(int repeat, const std::uint8_t* in, int count, const Table& table, std::uint8_t* out) {
  switch (repeat) {
    case 1: return RepeatLookUp<1>(in, count, table, out);
    case 2: return RepeatLookUp<2>(in, count, table, out);
    case 3: return RepeatLookUp<3>(in, count, table, out);
    case 4: return RepeatLookUp<4>(in, count, table, out);
    case 5: return RepeatLookUp<5>(in, count, table, out);
    case 6: return RepeatLookUp<6>(in, count, table, out);
    case 7: return RepeatLookUp<7>(in, count, table, out);
    case 8: return RepeatLookUp<8>(in, count, table, out);
    default:
      for (int x = 0; x < count; ++x, out += repeat) std::memset(out, table[in[x]], static_cast<std::size_t>(repeat));
  }
}

}  // namespace

YCbCr Bt709LimitedRange(const Rgb& colour) {
  const double r = colour.red / 255.0;
  const double g = colour.green / 255.0;
  const double b = colour.blue / 255.0;
  const double y = kRedWeight * r + kGreenWeight * g + kBlueWeight * b;
  return {16 + 219 * y, 128 + 224 * (b - y) / (2 * (1 - kBlueWeight)), 128 + 224 * (r - y) / (2 * (1 - kRedWeight))};
}

std::uint8_t RoundLevel(double value) {
  const double rounded = std::floor(value + 0.5);
  return static_cast<std::uint8_t>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

PictureMaker::PictureMaker(const ColourTable& colours, int sourceWidth, int sourceHeight, ScaleOptions scale)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      scale_(scale.scale),
      width_(ScaledWidth(sourceWidth, scale)),
      height_(ScaledHeight(sourceHeight, scale)) {
  if (sourceWidth < 1 || sourceHeight < 1 || scale.scale < 1 || height_ < 1) {
    throw std::invalid_argument("no picture to make");
  }
  sourceRow_.resize(static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    sourceRow_[static_cast<std::size_t>(y)] = ScaledSourceRow(y, sourceHeight_, height_);
  }
  chromaColumn_.resize(static_cast<std::size_t>((width_ + 1) / 2));
  for (std::size_t j = 0; j < chromaColumn_.size(); ++j) chromaColumn_[j] = static_cast<int>(2 * j) / scale_;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const YCbCr exact = Bt709LimitedRange(colours[i]);
    luma_[i] = RoundLevel(exact.y);
    cb_[i] = RoundLevel(exact.cb);
    cr_[i] = RoundLevel(exact.cr);
    cbExact_[i] = exact.cb;
    crExact_[i] = exact.cr;
    bgr0_[i] = {colours[i].blue, colours[i].green, colours[i].red, 0};
  }
}

void PictureMaker::MakeYuv420(const std::uint8_t* source, PlaneView y, PlaneView cb, PlaneView cr) const {
  const auto width = static_cast<std::size_t>(width_);
  for (int row = 0; row < height_; ++row) {
    std::uint8_t* out = y.data + row * y.stride;
    const int from = sourceRow_[static_cast<std::size_t>(row)];
    if (row > 0 && sourceRow_[static_cast<std::size_t>(row - 1)] == from) {
      std::memcpy(out, out - y.stride, width);
    } else {
      RepeatLookUp(scale_, source + static_cast<std::ptrdiff_t>(from) * sourceWidth_, sourceWidth_, luma_, out);
    }
  }

  const std::size_t chromaWidth = chromaColumn_.size();
  const int chromaHeight = (height_ + 1) / 2;
  int lastTop = -1;
  int lastBottom = -1;
  for (int row = 0; row < chromaHeight; ++row) {
    const int top = sourceRow_[static_cast<std::size_t>(2 * row)];
    const int bottom = sourceRow_[static_cast<std::size_t>(std::min(2 * row + 1, height_ - 1))];
    std::uint8_t* outB = cb.data + row * cb.stride;
    std::uint8_t* outR = cr.data + row * cr.stride;
    if (top == lastTop && bottom == lastBottom) {
      std::memcpy(outB, outB - cb.stride, chromaWidth);
      std::memcpy(outR, outR - cr.stride, chromaWidth);
      continue;
    }
    lastTop = top;
    lastBottom = bottom;
    const std::uint8_t* upper = source + static_cast<std::ptrdiff_t>(top) * sourceWidth_;
    const std::uint8_t* lower = source + static_cast<std::ptrdiff_t>(bottom) * sourceWidth_;
    if (top == bottom && scale_ % 2 == 0) {
      // Each source pixel covers scale / 2 whole chroma columns.
      RepeatLookUp(scale_ / 2, upper, sourceWidth_, cb_, outB);
      RepeatLookUp(scale_ / 2, upper, sourceWidth_, cr_, outR);
    } else if (top == bottom) {
      for (std::size_t j = 0; j < chromaWidth; ++j) {
        const std::uint8_t index = upper[chromaColumn_[j]];
        outB[j] = cb_[index];
        outR[j] = cr_[index];
      }
    } else {
      // Two source rows meet in this pair of rows.
      for (std::size_t j = 0; j < chromaWidth; ++j) {
        const std::uint8_t a = upper[chromaColumn_[j]];
        const std::uint8_t b = lower[chromaColumn_[j]];
        outB[j] = RoundLevel((cbExact_[a] + cbExact_[b]) / 2);
        outR[j] = RoundLevel((crExact_[a] + crExact_[b]) / 2);
      }
    }
  }
}

void PictureMaker::MakeBgr0(const std::uint8_t* source, PlaneView bgr0) const {
  const auto bytes = static_cast<std::size_t>(width_) * 4;
  for (int row = 0; row < height_; ++row) {
    std::uint8_t* out = bgr0.data + row * bgr0.stride;
    const int from = sourceRow_[static_cast<std::size_t>(row)];
    if (row > 0 && sourceRow_[static_cast<std::size_t>(row - 1)] == from) {
      std::memcpy(out, out - bgr0.stride, bytes);
      continue;
    }
    const std::uint8_t* in = source + static_cast<std::ptrdiff_t>(from) * sourceWidth_;
    for (int x = 0; x < sourceWidth_; ++x) {
      const std::array<std::uint8_t, 4>& pixel = bgr0_[in[x]];
      for (int k = 0; k < scale_; ++k, out += 4) std::memcpy(out, pixel.data(), 4);
    }
  }
}

}  // namespace newyear
