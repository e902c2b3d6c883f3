// The encoders' pictures made from palette indices, byte for byte against
// the plain way: enlarge to a full-size RGB picture, convert every pixel by
// BT.709's formula, then take each chroma sample where the stream sites it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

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
};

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
  for (std::size_t i = 0; i < (h + 1) / 2; ++i) {
    const std::size_t top = 2 * i;
    const std::size_t bottom = std::min(2 * i + 1, h - 1);
    for (std::size_t j = 0; j < (w + 1) / 2; ++j) {
      const std::size_t x = 2 * j;
      out.cb.push_back(Level((exactCb[top * w + x] + exactCb[bottom * w + x]) / 2));
      out.cr.push_back(Level((exactCr[top * w + x] + exactCr[bottom * w + x]) / 2));
    }
  }
  return out;
}

struct SizeCase {
  int width;
  int height;
  ScaleOptions scale;
};

class PictureMakerSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PictureMakerSizes, Yuv420IsThePlainConversion) {
  const SizeCase& c = GetParam();
  const ColourTable colours = EveryColour();
  const PictureMaker maker(colours, c.width, c.height, c.scale);
  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    const std::vector<std::uint8_t> picture = Picture(c.width, c.height, seed);
    const Planes want = Reference(colours, picture, c.width, c.height, c.scale);
    ASSERT_EQ(maker.Width(), want.width);
    ASSERT_EQ(maker.Height(), want.height);
    // Strides wider than the rows, as FFmpeg's frames have them; the margin must stay untouched.
    const int chromaWidth = (want.width + 1) / 2;
    const int chromaHeight = (want.height + 1) / 2;
    const std::ptrdiff_t strideY = want.width + 40;
    const std::ptrdiff_t strideC = chromaWidth + 24;
    std::vector<std::uint8_t> y(static_cast<std::size_t>(strideY * want.height), 0xA5);
    std::vector<std::uint8_t> cb(static_cast<std::size_t>(strideC * chromaHeight), 0xA5);
    std::vector<std::uint8_t> cr(cb.size(), 0xA5);
    maker.MakeYuv420(picture.data(), {y.data(), strideY}, {cb.data(), strideC}, {cr.data(), strideC});
    for (int row = 0; row < want.height; ++row) {
      for (int x = 0; x < strideY; ++x) {
        const std::uint8_t got = y[static_cast<std::size_t>(row * strideY + x)];
        const std::uint8_t expected = x < want.width ? want.y[static_cast<std::size_t>(row * want.width + x)] : 0xA5;
        ASSERT_EQ(got, expected) << "Y at " << x << "," << row;
      }
    }
    for (int row = 0; row < chromaHeight; ++row) {
      for (int x = 0; x < strideC; ++x) {
        const auto at = static_cast<std::size_t>(row * strideC + x);
        const auto plain = static_cast<std::size_t>(row * chromaWidth + x);
        ASSERT_EQ(cb[at], x < chromaWidth ? want.cb[plain] : 0xA5) << "Cb at " << x << "," << row;
        ASSERT_EQ(cr[at], x < chromaWidth ? want.cr[plain] : 0xA5) << "Cr at " << x << "," << row;
      }
    }
  }
}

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
      ASSERT_TRUE(got[0] == want.blue && got[1] == want.green && got[2] == want.red && got[3] == 0)
          << x << "," << y;
    }
    for (std::ptrdiff_t x = std::ptrdiff_t{4} * width; x < stride; ++x) ASSERT_EQ(out[static_cast<std::size_t>(y * stride + x)], 0xA5);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureMakerSizes,
    ::testing::Values(SizeCase{320, 200, {4, true}}, SizeCase{320, 200, {1, true}}, SizeCase{320, 200, {1, false}},
                      SizeCase{320, 200, {3, true}}, SizeCase{320, 200, {5, true}}, SizeCase{320, 200, {8, false}},
                      SizeCase{320, 200, {2, true}}, SizeCase{37, 23, {3, true}}, SizeCase{41, 31, {1, false}},
                      SizeCase{16, 16, {7, true}}),
    [](const ::testing::TestParamInfo<SizeCase>& param) {
      const SizeCase& c = param.param;
      return std::to_string(c.width) + "x" + std::to_string(c.height) + "Scale" + std::to_string(c.scale.scale) +
             (c.scale.aspect ? "Aspect" : "");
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
