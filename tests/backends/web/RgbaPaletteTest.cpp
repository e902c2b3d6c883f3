// The palette applied in software: 6-bit levels to bytes, the show's ramps as
// RGBA, and a frame of indices converted pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/scene/Palette.h"
#include "machine/Platform.h"
#include "backends/web/RgbaPalette.h"

namespace newyear {
namespace {

struct LevelCase {
  int level;
  int byte;
};

TEST(RgbaPalette, ALevelStandsForItsShareOf63) {
  const LevelCase cases[] = {{0, 0},     {1, 4},     {4, 16},    {28, 113}, {31, 125}, {32, 130},
                             {60, 243},  {62, 251},  {63, 255},
                             // The DAC keeps only the low 6 bits.
                             {64, 0},    {100, 146}, {255, 255}};
  for (const LevelCase& c : cases) {
    EXPECT_EQ(RgbaPalette::ToByte(static_cast<std::uint8_t>(c.level)), c.byte) << "level " << c.level;
  }
  for (int v = 0; v <= 63; ++v) {
    const double exact = v * 255.0 / 63.0;
    EXPECT_LE(std::abs(RgbaPalette::ToByte(static_cast<std::uint8_t>(v)) - exact), 0.5) << "level " << v;
  }
}

struct EntryCase {
  int index;
  RgbaPalette::Rgba rgba;
};

TEST(RgbaPalette, TheShowsRampsBecomeTheseColours) {
  RgbaPalette palette;
  for (int index = 0; index < 256; ++index) {
    const PaletteLevels levels = ShowPaletteEntry(static_cast<std::uint8_t>(index));
    palette.Set(static_cast<std::uint8_t>(index), levels.red, levels.green, levels.blue);
  }
  const EntryCase cases[] = {
      {0, {0, 0, 0, 255}},       {100, {0, 0, 0, 255}},    {107, {113, 113, 113, 255}},
      {115, {243, 243, 243, 255}}, {116, {0, 0, 0, 255}},  {131, {243, 243, 0, 255}},
      {132, {0, 0, 0, 255}},     {147, {243, 0, 0, 255}},  {148, {0, 0, 0, 255}},
      {155, {0, 113, 0, 255}},   {163, {0, 243, 0, 255}},  {50, {0, 0, 0, 255}},
  };
  for (const EntryCase& c : cases) {
    EXPECT_EQ(palette.Entry(static_cast<std::uint8_t>(c.index)), c.rgba) << "entry " << c.index;
  }
}

TEST(RgbaPalette, ConvertsEveryPixelInOrder) {
  RgbaPalette palette;
  palette.Set(1, 63, 0, 0);
  palette.Set(2, 0, 63, 0);
  palette.Set(3, 0, 0, 63);
  std::vector<std::uint8_t> frame(kFrameBytes, 0);
  frame[1] = 1;
  frame[319] = 2;
  frame[320] = 3;
  frame[kFrameBytes - 1] = 1;
  std::vector<std::uint8_t> rgba(kRgbaFrameBytes, 7);
  palette.Convert(frame.data(), rgba.data());
  auto pixel = [&](std::size_t p) {
    return RgbaPalette::Rgba{rgba[4 * p], rgba[4 * p + 1], rgba[4 * p + 2], rgba[4 * p + 3]};
  };
  EXPECT_EQ(pixel(0), (RgbaPalette::Rgba{0, 0, 0, 255}));
  EXPECT_EQ(pixel(1), (RgbaPalette::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(319), (RgbaPalette::Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixel(320), (RgbaPalette::Rgba{0, 0, 255, 255}));
  EXPECT_EQ(pixel(kFrameBytes - 1), (RgbaPalette::Rgba{255, 0, 0, 255}));
  int opaqueBlack = 0;
  for (std::size_t p = 0; p < kFrameBytes; ++p) opaqueBlack += pixel(p) == RgbaPalette::Rgba{0, 0, 0, 255} ? 1 : 0;
  EXPECT_EQ(opaqueBlack, static_cast<int>(kFrameBytes) - 4);
}

TEST(RgbaPalette, ResetMakesEveryEntryBlack) {
  RgbaPalette palette;
  palette.Set(0, 10, 20, 30);
  palette.Set(255, 63, 63, 63);
  palette.Reset();
  for (int index = 0; index < 256; ++index) {
    EXPECT_EQ(palette.Entry(static_cast<std::uint8_t>(index)), (RgbaPalette::Rgba{0, 0, 0, 255})) << "entry " << index;
  }
}

}  // namespace
}  // namespace newyear
