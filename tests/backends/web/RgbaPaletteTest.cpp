// The palette applied in software: the show's ramps as colours, and a frame
// of indices converted to opaque RGBA pixel for pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/scene/Palette.h"
#include "machine/PaletteLevels.h"
#include "machine/Platform.h"
#include "backends/web/RgbaPalette.h"
#include "support/KnownShowColours.h"

namespace newyear {
namespace {

// Sends all 256 entries through Set, as levels of 0 to 63, before comparing the known ones, so an
// entry that overwrote another would show.
TEST(RgbaPalette, TheShowsRampsBecomeTheirColoursOnScreen) {
  RgbaPalette palette;
  for (int index = 0; index < 256; ++index) {
    const PaletteLevels levels = ShowPaletteEntry(static_cast<std::uint8_t>(index));
    palette.Set(static_cast<std::uint8_t>(index), levels.red, levels.green, levels.blue);
  }
  for (const testing::KnownShowColour& known : testing::kKnownShowColours) {
    EXPECT_EQ(palette.Entry(known.index), known.colour) << "entry " << int{known.index};
  }
}

TEST(RgbaPalette, ConvertsEveryPixelInOrder) {
  RgbaPalette palette;
  palette.Set(1, 63, 0, 0);
  palette.Set(2, 0, 63, 0);
  palette.Set(3, 0, 0, 63);
  std::vector<std::uint8_t> frame(kFrameBytes, 0);
  // The marked pixels sit where a slip in the order would show: next to the first, on both sides
  // of the first row's end (319 and 320) and at the very end.
  frame[1] = 1;
  frame[319] = 2;
  frame[320] = 3;
  frame[kFrameBytes - 1] = 1;
  // Filled with 7, so a byte that Convert leaves out is seen: 7 is neither black nor opaque.
  std::vector<std::uint8_t> rgba(kRgbaFrameBytes, 7);
  palette.Convert(frame.data(), rgba.data());
  // Four bytes a pixel, alpha last: pixel 320 has its colour in bytes 1280 to 1282 and its alpha
  // in 1283.
  auto pixel = [&](std::size_t p) { return Rgb{rgba[4 * p], rgba[4 * p + 1], rgba[4 * p + 2]}; };
  EXPECT_EQ(pixel(0), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel(1), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel(319), (Rgb{0, 255, 0}));
  EXPECT_EQ(pixel(320), (Rgb{0, 0, 255}));
  EXPECT_EQ(pixel(kFrameBytes - 1), (Rgb{255, 0, 0}));
  int black = 0;
  int opaque = 0;
  for (std::size_t p = 0; p < kFrameBytes; ++p) {
    black += pixel(p) == Rgb{0, 0, 0} ? 1 : 0;
    opaque += rgba[4 * p + 3] == 255 ? 1 : 0;
  }
  // All but the four marked pixels have index 0, which was never set and so is black.
  EXPECT_EQ(black, static_cast<int>(kFrameBytes) - 4);
  EXPECT_EQ(opaque, static_cast<int>(kFrameBytes));
}

TEST(RgbaPalette, ResetMakesEveryEntryBlack) {
  RgbaPalette palette;
  palette.Set(0, 10, 20, 30);
  palette.Set(255, 63, 63, 63);
  palette.Reset();
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int index = 0; index < 256; ++index) {
    EXPECT_EQ(palette.Entry(static_cast<std::uint8_t>(index)), Rgb{}) << "entry " << index;
  }
}

}  // namespace
}  // namespace newyear
