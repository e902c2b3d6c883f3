// The encoders' pictures made from palette indices, byte for byte against
// the plain way: enlarge to a full-size RGB picture, convert every pixel by
// BT.709's formula, then take each chroma sample where the stream sites it.
// Where two source rows of different chroma meet inside one 2x2 block, the
// block is the maker's own choice: it must decode closer to the two colours
// than the plain block (the mean of their chroma) does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "backends/headless/Render.h"
#include "export/Export.h"
#include "video/PictureMaker.h"

namespace newyear::testing {
namespace {

// The show's colours, and every other index a colour of its own.
ColourTable EveryColour() {
  ColourTable colours = ShowColourTable();
  std::mt19937 random(2000);
  for (int i = 0; i < 256; ++i) {
    if (i == 0 || (i >= 100 && i <= 163)) continue;
    colours[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                            static_cast<std::uint8_t>(random())};
  }
  colours[1] = {255, 255, 255};
  colours[2] = {255, 0, 0};
  colours[3] = {0, 0, 255};
  return colours;
}

// Every index in every picture, then runs and single pixels at random.
std::vector<std::uint8_t> Picture(int width, int height, unsigned seed) {
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::mt19937 random(seed);
  for (std::size_t p = 0; p < picture.size(); ++p) {
    picture[p] = p < 256 ? static_cast<std::uint8_t>(p) : static_cast<std::uint8_t>(random());
    if (p >= 256 && random() % 3 == 0) picture[p] = picture[p - 1];
  }
  std::shuffle(picture.begin(), picture.end(), random);
  return picture;
}

struct Planes {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> y, cb, cr;
  std::vector<bool> shared;  // of each chroma sample: two colours meet under it
  std::vector<Rgb> rgb;      // the full-size picture
};

// BT.709 limited range back to R, G, B as FFmpeg's conversion does it (each
// chroma sample over its 2x2 block), clipped, not rounded.
std::array<double, 3> Decode(int y, int cb, int cr) {
  const double luma = (y - 16) / 219.0;
  const double r = luma + 1.5748 * (cr - 128) / 224.0;
  const double b = luma + 1.8556 * (cb - 128) / 224.0;
  const double g = (luma - 0.2126 * r - 0.0722 * b) / 0.7152;
  return {std::clamp(r * 255, 0.0, 255.0), std::clamp(g * 255, 0.0, 255.0), std::clamp(b * 255, 0.0, 255.0)};
}

double Miss(const Rgb& want, int y, int cb, int cr) {
  const std::array<double, 3> got = Decode(y, cb, cr);
  return (got[0] - want.red) * (got[0] - want.red) + (got[1] - want.green) * (got[1] - want.green) +
         (got[2] - want.blue) * (got[2] - want.blue);
}

std::uint8_t Level(double value) { return static_cast<std::uint8_t>(std::lround(std::fmin(255, std::fmax(0, value)))); }

// The plain conversion.
Planes Reference(const ColourTable& colours, const std::vector<std::uint8_t>& picture, int sourceWidth,
                 int sourceHeight, ScaleOptions scale) {
  Planes out;
  out.width = sourceWidth * scale.scale;
  out.height = scale.aspect ? sourceHeight * scale.scale * 6 / 5 : sourceHeight * scale.scale;
  const auto w = static_cast<std::size_t>(out.width);
  const auto h = static_cast<std::size_t>(out.height);
  std::vector<Rgb> rgb(w * h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t sy = y * static_cast<std::size_t>(sourceHeight) / h;
      const std::size_t sx = x / static_cast<std::size_t>(scale.scale);
      rgb[y * w + x] = colours[picture[sy * static_cast<std::size_t>(sourceWidth) + sx]];
    }
  }
  std::vector<double> exactY(w * h), exactCb(w * h), exactCr(w * h);
  for (std::size_t p = 0; p < rgb.size(); ++p) {
    const double r = rgb[p].red / 255.0;
    const double g = rgb[p].green / 255.0;
    const double b = rgb[p].blue / 255.0;
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    exactY[p] = 16 + 219 * luma;
    exactCb[p] = 128 + 224 * (b - luma) / 1.8556;
    exactCr[p] = 128 + 224 * (r - luma) / 1.5748;
  }
  for (const double v : exactY) out.y.push_back(Level(v));
  // Sited "left": on the even column, halfway between the pair of rows.
  const auto scaleX = static_cast<std::size_t>(scale.scale);
  for (std::size_t i = 0; i < (h + 1) / 2; ++i) {
    const std::size_t top = 2 * i;
    const std::size_t bottom = std::min(2 * i + 1, h - 1);
    for (std::size_t j = 0; j < (w + 1) / 2; ++j) {
      const std::size_t x = 2 * j;
      out.cb.push_back(Level((exactCb[top * w + x] + exactCb[bottom * w + x]) / 2));
      out.cr.push_back(Level((exactCr[top * w + x] + exactCr[bottom * w + x]) / 2));
      const bool onePixel = x + 1 >= w || (x + 1) / scaleX == x / scaleX;
      out.shared.push_back(onePixel && (Level(exactCb[top * w + x]) != Level(exactCb[bottom * w + x]) ||
                                        Level(exactCr[top * w + x]) != Level(exactCr[bottom * w + x])));
    }
  }
  out.rgb = std::move(rgb);
  return out;
}

struct SizeCase {
  int width;
  int height;
  ScaleOptions scale;
};

class PictureMakerSizes : public ::testing::TestWithParam<SizeCase> {};

// What the maker wrote, in FFmpeg's layout: strides wider than the rows.
struct Made {
  std::ptrdiff_t strideY;
  std::ptrdiff_t strideC;
  std::vector<std::uint8_t> y, cb, cr;
  std::uint8_t Y(int x, int row) const { return y[static_cast<std::size_t>(row * strideY + x)]; }
};

// One chroma sample and the lumas under it: the plain ones, or where two
// colours meet, ones that decode no further from them. Returns whether the
// block was shared.
bool CheckBlock(const Planes& want, const Made& got, int x, int row) {
  const auto at = static_cast<std::size_t>(row * got.strideC + x);
  const int chromaWidth = (want.width + 1) / 2;
  const auto plain = static_cast<std::size_t>(row * chromaWidth + x);
  const int columns = std::min(2, want.width - 2 * x);
  const int rows = std::min(2, want.height - 2 * row);
  const auto plainY = [&](int px, int r) { return want.y[static_cast<std::size_t>(r * want.width + px)]; };
  const auto colour = [&](int px, int r) { return want.rgb[static_cast<std::size_t>(r * want.width + px)]; };
  if (!want.shared[plain]) {
    EXPECT_EQ(got.cb[at], want.cb[plain]) << "Cb at " << x << "," << row;
    EXPECT_EQ(got.cr[at], want.cr[plain]) << "Cr at " << x << "," << row;
    for (int k = 0; k < columns; ++k) {
      for (int r = 2 * row; r < 2 * row + rows; ++r) {
        EXPECT_EQ(got.Y(2 * x + k, r), plainY(2 * x + k, r)) << "Y at " << 2 * x + k << "," << r;
      }
    }
    return false;
  }
  double miss = 0;
  double plainMiss = 0;
  for (int k = 0; k < columns; ++k) {
    for (int r = 2 * row; r < 2 * row + rows; ++r) {
      miss += Miss(colour(2 * x + k, r), got.Y(2 * x + k, r), got.cb[at], got.cr[at]);
      plainMiss += Miss(colour(2 * x + k, r), plainY(2 * x + k, r), want.cb[plain], want.cr[plain]);
    }
  }
  EXPECT_LE(miss, plainMiss + 1e-9) << "block at " << x << "," << row;
  return true;
}

TEST_P(PictureMakerSizes, Yuv420IsThePlainConversion) {
  const SizeCase& c = GetParam();
  const ColourTable colours = EveryColour();
  PictureMaker maker(colours, c.width, c.height, c.scale);
  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    const std::vector<std::uint8_t> picture = Picture(c.width, c.height, seed);
    const Planes want = Reference(colours, picture, c.width, c.height, c.scale);
    ASSERT_EQ(maker.Width(), want.width);
    ASSERT_EQ(maker.Height(), want.height);
    const int chromaWidth = (want.width + 1) / 2;
    const int chromaHeight = (want.height + 1) / 2;
    Made got{want.width + 40, chromaWidth + 24, {}, {}, {}};
    got.y.assign(static_cast<std::size_t>(got.strideY * want.height), 0xA5);
    got.cb.assign(static_cast<std::size_t>(got.strideC * chromaHeight), 0xA5);
    got.cr = got.cb;
    maker.MakeYuv420(picture.data(), {got.y.data(), got.strideY}, {got.cb.data(), got.strideC},
                     {got.cr.data(), got.strideC});
    int shared = 0;
    for (int row = 0; row < chromaHeight; ++row) {
      for (int x = 0; x < chromaWidth; ++x) shared += CheckBlock(want, got, x, row) ? 1 : 0;
    }
    // The margins stay untouched.
    for (int row = 0; row < chromaHeight; ++row) {
      for (std::ptrdiff_t x = chromaWidth; x < got.strideC; ++x) {
        ASSERT_EQ(got.cb[static_cast<std::size_t>(row * got.strideC + x)], 0xA5);
        ASSERT_EQ(got.cr[static_cast<std::size_t>(row * got.strideC + x)], 0xA5);
      }
    }
    for (int row = 0; row < want.height; ++row) {
      for (int x = want.width; x < got.strideY; ++x) ASSERT_EQ(got.Y(x, row), 0xA5);
    }
    // The 4:3 shape at an even scale has rows of 5 and 6 video rows: colours meet in blocks.
    if (c.scale.aspect && c.scale.scale % 2 == 0) {
      EXPECT_GT(shared, 0);
    }
  }
}

// The encoding threads' makers are copies of one, sharing the shared chroma each
// works out, and make pictures at the same time: each picture comes out as a
// maker of its own makes it, however the threads interleave.
TEST(PictureMakerCopies, ShareWhatTheyWorkOutAcrossThreads) {
  const ColourTable colours = EveryColour();
  constexpr int kWidth = 64;
  constexpr int kHeight = 40;
  constexpr unsigned kThreads = 4;
  constexpr unsigned kPictures = 6;
  const ScaleOptions scale{4, true};
  const PictureMaker original(colours, kWidth, kHeight, scale);
  const auto width = static_cast<std::size_t>(original.Width());
  const auto height = static_cast<std::size_t>(original.Height());
  const std::size_t bytes = width * height * 3 / 2;
  const auto make = [&](const PictureMaker& maker, const std::vector<std::uint8_t>& picture) {
    std::vector<std::uint8_t> planes(bytes);
    std::uint8_t* y = planes.data();
    std::uint8_t* cb = y + width * height;
    std::uint8_t* cr = cb + width * height / 4;
    const auto stride = static_cast<std::ptrdiff_t>(width);
    maker.MakeYuv420(picture.data(), {y, stride}, {cb, stride / 2}, {cr, stride / 2});
    return planes;
  };
  std::vector<std::vector<std::uint8_t>> pictures;
  std::vector<std::vector<std::uint8_t>> alone;
  for (unsigned k = 0; k < kThreads * kPictures; ++k) {
    // Every thread meets the same pairs of colours at first, then pairs of its own.
    pictures.push_back(Picture(kWidth, kHeight, k < kThreads ? 1 : 100 + k));
    alone.push_back(make(PictureMaker(colours, kWidth, kHeight, scale), pictures.back()));
  }
  std::vector<std::vector<std::uint8_t>> shared(pictures.size());
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t, maker = original] {
      for (unsigned k = t; k < pictures.size(); k += kThreads) shared[k] = make(maker, pictures[k]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t k = 0; k < pictures.size(); ++k) EXPECT_EQ(shared[k], alone[k]) << "picture " << k;
  // And the original has them too.
  EXPECT_EQ(make(original, pictures.back()), alone.back());
}

// Two colours meeting inside one 2x2 block (a 1-pixel-wide picture at scale 4
// with the 4:3 shape: source rows 0 and 1 meet in video rows 4 and 5).
struct SharedChromaCase {
  const char* name;
  Rgb upper;
  Rgb lower;
  double within;  // each channel of both, decoded, at most this far off
};

class PictureMakerSharedChroma : public ::testing::TestWithParam<SharedChromaCase> {};

TEST_P(PictureMakerSharedChroma, DecodeCloseToBothColours) {
  const SharedChromaCase& c = GetParam();
  ColourTable colours{};
  colours[1] = c.upper;
  colours[2] = c.lower;
  PictureMaker maker(colours, 1, 5, {4, true});
  ASSERT_EQ(maker.Height(), 24);
  const std::vector<std::uint8_t> picture{1, 2, 2, 2, 2};
  std::vector<std::uint8_t> y(std::size_t{4} * 24), cb(std::size_t{2} * 12), cr(std::size_t{2} * 12);
  maker.MakeYuv420(picture.data(), {y.data(), 4}, {cb.data(), 2}, {cr.data(), 2});
  for (const int row : {4, 5}) {
    const Rgb& want = row == 4 ? c.upper : c.lower;
    for (int x = 0; x < 4; ++x) {
      const auto chroma = static_cast<std::size_t>(4 + x / 2);
      const std::array<double, 3> got = Decode(y[static_cast<std::size_t>(row * 4 + x)], cb[chroma], cr[chroma]);
      EXPECT_NEAR(got[0], want.red, c.within) << "row " << row;
      EXPECT_NEAR(got[1], want.green, c.within) << "row " << row;
      EXPECT_NEAR(got[2], want.blue, c.within) << "row " << row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Colours, PictureMakerSharedChroma,
                         ::testing::Values(
                             // Black can take another colour's chroma: a luma below 16 clips it back.
                             SharedChromaCase{"YellowOverBlack", {255, 255, 0}, {0, 0, 0}, 1},
                             SharedChromaCase{"BlackOverYellow", {0, 0, 0}, {255, 255, 0}, 1},
                             SharedChromaCase{"DimRedOverBlack", {16, 0, 0}, {0, 0, 0}, 1},
                             SharedChromaCase{"DimGreenOverBlack", {0, 16, 0}, {0, 0, 0}, 1},
                             SharedChromaCase{"DarkGreenOverBlack", {0, 64, 0}, {0, 0, 0}, 1},
                             // Two greys share their chroma: each keeps its own luma exactly.
                             SharedChromaCase{"GreyOverBlack", {160, 160, 160}, {0, 0, 0}, 0.6},
                             // Saturated green over black cannot be both, but comes far closer than
                             // half of its chroma (91, 219, 92 and 0, 36, 0).
                             SharedChromaCase{"GreenOverBlack", {0, 255, 0}, {0, 0, 0}, 50}),
                         [](const ::testing::TestParamInfo<SharedChromaCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_P(PictureMakerSizes, Bgr0IsTheColoursEnlarged) {
  const SizeCase& c = GetParam();
  const ColourTable colours = EveryColour();
  const PictureMaker maker(colours, c.width, c.height, c.scale);
  const std::vector<std::uint8_t> picture = Picture(c.width, c.height, 7);
  const int width = maker.Width();
  const std::ptrdiff_t stride = 4 * width + 32;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(stride * maker.Height()), 0xA5);
  maker.MakeBgr0(picture.data(), {out.data(), stride});
  for (int y = 0; y < maker.Height(); ++y) {
    const int sy = y * c.height / maker.Height();
    for (int x = 0; x < width; ++x) {
      const Rgb& want = colours[picture[static_cast<std::size_t>(sy * c.width + x / c.scale.scale)]];
      const std::uint8_t* got = out.data() + y * stride + std::ptrdiff_t{4} * x;
      ASSERT_TRUE(got[0] == want.blue && got[1] == want.green && got[2] == want.red && got[3] == 0) << x << "," << y;
    }
    for (std::ptrdiff_t x = std::ptrdiff_t{4} * width; x < stride; ++x) {
      ASSERT_EQ(out[static_cast<std::size_t>(y * stride + x)], 0xA5);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureMakerSizes,
                         ::testing::Values(SizeCase{320, 200, {4, true}}, SizeCase{320, 200, {1, true}},
                                           SizeCase{320, 200, {1, false}}, SizeCase{320, 200, {3, true}},
                                           SizeCase{320, 200, {5, true}}, SizeCase{320, 200, {8, false}},
                                           SizeCase{320, 200, {2, true}}, SizeCase{37, 23, {3, true}},
                                           SizeCase{41, 31, {1, false}}, SizeCase{16, 16, {7, true}}),
                         [](const ::testing::TestParamInfo<SizeCase>& param) {
                           const SizeCase& c = param.param;
                           return std::to_string(c.width) + "x" + std::to_string(c.height) + "Scale" +
                                  std::to_string(c.scale.scale) + (c.scale.aspect ? "Aspect" : "");
                         });

// What a decoder must get back for the colours the pictures are made of:
// a grey has no colour, and each channel comes back within half a level.
TEST(Bt709LimitedRange, ColoursComeBackThroughTheInverse) {
  const ColourTable colours = EveryColour();
  for (const Rgb& colour : colours) {
    const YCbCr v = Bt709LimitedRange(colour);
    const double luma = (v.y - 16) / 219;
    const double pb = (v.cb - 128) / 224;
    const double pr = (v.cr - 128) / 224;
    const double r = luma + 1.5748 * pr;
    const double b = luma + 1.8556 * pb;
    const double g = (luma - 0.2126 * r - 0.0722 * b) / 0.7152;
    EXPECT_NEAR(r * 255, colour.red, 1e-9);
    EXPECT_NEAR(g * 255, colour.green, 1e-9);
    EXPECT_NEAR(b * 255, colour.blue, 1e-9);
    if (colour.red == colour.green && colour.green == colour.blue) {
      EXPECT_EQ(RoundLevel(v.cb), 128);
      EXPECT_EQ(RoundLevel(v.cr), 128);
    }
  }
  EXPECT_EQ(RoundLevel(Bt709LimitedRange({0, 0, 0}).y), 16);
  EXPECT_EQ(RoundLevel(Bt709LimitedRange({255, 255, 255}).y), 235);
}

}  // namespace
}  // namespace newyear::testing
