#include "video/PictureMaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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

// R, G, B in levels, before clipping.
std::array<double, 3> DecodeUnclipped(int y, int cb, int cr) {
  const double luma = (y - 16) / 219.0;
  const double pb = (cb - 128) / 224.0;
  const double pr = (cr - 128) / 224.0;
  const double r = luma + 2 * (1 - kRedWeight) * pr;
  const double b = luma + 2 * (1 - kBlueWeight) * pb;
  const double g = (luma - kRedWeight * r - kBlueWeight * b) / kGreenWeight;
  return {r * 255, g * 255, b * 255};
}

// The squared error of a colour decoded from (y, cb, cr).
double Miss(const Rgb& want, int y, int cb, int cr) {
  const std::array<double, 3> got = DecodeBt709LimitedRange(y, cb, cr);
  const double r = got[0] - want.red;
  const double g = got[1] - want.green;
  const double b = got[2] - want.blue;
  return r * r + g * g + b * b;
}

struct Luma {
  int y;
  double miss;
};

// The luma that brings a colour closest under a given chroma. All three
// channels move by the same 255/219 of a level for each step of luma, each
// clipped to 0..255. Between the lumas where channels clip, the miss is a
// parabola whose lowest point is the mean of the unclipped channels' own
// right lumas; a clip never makes a low point of its own. So the best luma is
// next to the mean of some set of the three channels' right lumas: the
// integers either side of each of the seven means are tried.
Luma BestLuma(const Rgb& want, int cb, int cr) {
  const std::array<double, 3> atBlack = DecodeUnclipped(16, cb, cr);
  const std::array<int, 3> levels{want.red, want.green, want.blue};
  std::array<double, 3> right{};
  for (std::size_t c = 0; c < 3; ++c) right[c] = 16 + (levels[c] - atBlack[c]) * 219 / 255;
  Luma best{0, std::numeric_limits<double>::infinity()};
  // A luma tried again cannot win (its miss is the same), so each is tried once.
  std::array<std::uint64_t, 4> tried{};
  const auto tryLuma = [&](int y) {
    y = std::clamp(y, 0, 255);
    std::uint64_t& word = tried[static_cast<std::size_t>(y) / 64];
    const std::uint64_t bit = std::uint64_t{1} << (static_cast<unsigned>(y) % 64);
    if ((word & bit) != 0) return;
    word |= bit;
    const double miss = Miss(want, y, cb, cr);
    if (miss < best.miss || (miss == best.miss && y < best.y)) best = {y, miss};
  };
  for (unsigned set = 1; set < 8; ++set) {
    double sum = 0;
    int count = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      if ((set & (1U << c)) != 0) {
        sum += right[c];
        ++count;
      }
    }
    const double mean = sum / count;
    tryLuma(static_cast<int>(std::floor(mean)));
    tryLuma(static_cast<int>(std::floor(mean)) + 1);
  }
  tryLuma(0);
  tryLuma(255);
  return best;
}

}  // namespace

std::array<double, 3> DecodeBt709LimitedRange(int y, int cb, int cr) {
  const std::array<double, 3> levels = DecodeUnclipped(y, cb, cr);
  return {std::clamp(levels[0], 0.0, 255.0), std::clamp(levels[1], 0.0, 255.0), std::clamp(levels[2], 0.0, 255.0)};
}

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
      height_(ScaledHeight(sourceHeight, scale)),
      colours_(colours),
      sharedChroma_(std::make_shared<SharedChromaTable>(std::size_t{256} * 256)) {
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

PictureMaker::SharedChroma PictureMaker::SharedChromaOf(std::uint8_t upper, std::uint8_t lower) const {
  // cppcheck takes the reference for a copy that the store below overwrites unread.
  // cppcheck-suppress redundantAssignment
  std::atomic<std::uint64_t>& entry = (*sharedChroma_)[std::size_t{upper} * 256 + lower];
  const std::uint64_t kept = entry.load(std::memory_order_relaxed);
  if ((kept & kKnown) != 0) {
    return {static_cast<std::uint8_t>(kept), static_cast<std::uint8_t>(kept >> 8),
            static_cast<std::uint8_t>(kept >> 16), static_cast<std::uint8_t>(kept >> 24)};
  }
  const SharedChroma worked = ComputeSharedChroma(upper, lower);
  const std::uint64_t packed = kKnown | std::uint64_t{worked.cb} | std::uint64_t{worked.cr} << 8 |
                               std::uint64_t{worked.upperY} << 16 | std::uint64_t{worked.lowerY} << 24;
  entry.store(packed, std::memory_order_relaxed);
  return worked;
}

// The chroma sample and the two lumas for an upper colour over a lower one:
// the rounded mean of their chroma (with each colour's best luma under it) and
// points on the line between the two colours' chroma are tried, then the
// neighbourhood of the best of them; the least squared error over both
// colours wins, the first found of equals. A chroma tried again cannot win,
// so each is tried once.
PictureMaker::SharedChroma PictureMaker::ComputeSharedChroma(std::uint8_t upper, std::uint8_t lower) const {
  const Rgb& a = colours_[upper];
  const Rgb& b = colours_[lower];
  double least = std::numeric_limits<double>::infinity();
  SharedChroma best{};
  std::vector<bool> tried(std::size_t{256} * 256);
  const auto tryChroma = [&](int cb, int cr) {
    cb = std::clamp(cb, 0, 255);
    cr = std::clamp(cr, 0, 255);
    const auto at = static_cast<std::size_t>(cb) * 256 + static_cast<std::size_t>(cr);
    if (tried[at]) return;
    tried[at] = true;
    const Luma upperLuma = BestLuma(a, cb, cr);
    const Luma lowerLuma = BestLuma(b, cb, cr);
    const double miss = upperLuma.miss + lowerLuma.miss;
    if (miss < least) {
      least = miss;
      best = {static_cast<std::uint8_t>(cb), static_cast<std::uint8_t>(cr), static_cast<std::uint8_t>(upperLuma.y),
              static_cast<std::uint8_t>(lowerLuma.y)};
    }
  };
  tryChroma(RoundLevel((cbExact_[upper] + cbExact_[lower]) / 2), RoundLevel((crExact_[upper] + crExact_[lower]) / 2));
  constexpr int kSteps = 32;
  for (int k = 0; k <= kSteps; ++k) {
    const double t = static_cast<double>(k) / kSteps;
    tryChroma(RoundLevel(cbExact_[lower] + t * (cbExact_[upper] - cbExact_[lower])),
              RoundLevel(crExact_[lower] + t * (crExact_[upper] - crExact_[lower])));
  }
  const int cb = best.cb;
  const int cr = best.cr;
  constexpr int kAround = 2;
  for (int db = -kAround; db <= kAround; ++db) {
    for (int dr = -kAround; dr <= kAround; ++dr) tryChroma(cb + db, cr + dr);
  }
  return best;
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
      MakeSharedChromaRow(upper, lower, y.data + std::ptrdiff_t{2} * row * y.stride, y.stride, outB, outR);
    }
  }
}

// A pair of rows in which two source rows meet.
void PictureMaker::MakeSharedChromaRow(const std::uint8_t* upper, const std::uint8_t* lower, std::uint8_t* upperY,
                                       std::ptrdiff_t strideY, std::uint8_t* outB, std::uint8_t* outR) const {
  const auto width = static_cast<std::size_t>(width_);
  std::uint8_t* lowerY = upperY + strideY;
  for (std::size_t j = 0; j < chromaColumn_.size(); ++j) {
    const std::uint8_t a = upper[chromaColumn_[j]];
    const std::uint8_t b = lower[chromaColumn_[j]];
    if (a == b) {  // mostly black on black; the mean of one colour is itself
      outB[j] = cb_[a];
      outR[j] = cr_[a];
      continue;
    }
    const std::size_t x = 2 * j;
    // Both columns of the block from the same source pixel (any even scale),
    // and the colours differ in chroma: the block is shared.
    const bool onePixel = x + 1 >= width || static_cast<int>(x + 1) / scale_ == chromaColumn_[j];
    if (!onePixel || (cb_[a] == cb_[b] && cr_[a] == cr_[b])) {
      outB[j] = RoundLevel((cbExact_[a] + cbExact_[b]) / 2);
      outR[j] = RoundLevel((crExact_[a] + crExact_[b]) / 2);
      continue;
    }
    const SharedChroma shared = SharedChromaOf(a, b);
    outB[j] = shared.cb;
    outR[j] = shared.cr;
    const std::size_t columns = x + 1 < width ? 2 : 1;
    std::memset(upperY + x, shared.upperY, columns);
    std::memset(lowerY + x, shared.lowerY, columns);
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
