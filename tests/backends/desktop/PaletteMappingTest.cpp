// Six-bit palette levels as 8-bit intensities, v/63 of full.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/scene/Palette.h"
#include "backends/desktop/PaletteMapping.h"

namespace newyear {
namespace {

TEST(SdlPaletteMapping, KnownLevels) {
  struct Case {
    std::uint8_t level;
    std::uint8_t intensity;
  };
  const Case cases[] = {{0, 0},     {1, 4},     {4, 16},    {28, 113}, {31, 125}, {32, 130},
                        {60, 243},  {63, 255},  {64, 0},    {100, 146}, {127, 255}, {255, 255}};
  for (const Case& c : cases) EXPECT_EQ(LevelIntensity(c.level), c.intensity) << "level " << int{c.level};
}

TEST(SdlPaletteMapping, EveryLevelIsNearestToItsShare) {
  for (int v = 0; v <= 63; ++v) {
    const double exact = v * 255.0 / 63.0;
    EXPECT_LE(std::fabs(LevelIntensity(static_cast<std::uint8_t>(v)) - exact), 0.5) << "level " << v;
    if (v > 0) {
      EXPECT_GT(LevelIntensity(static_cast<std::uint8_t>(v)), LevelIntensity(static_cast<std::uint8_t>(v - 1)));
    }
    // Only the low 6 bits reach the DAC.
    EXPECT_EQ(LevelIntensity(static_cast<std::uint8_t>(v + 64)), LevelIntensity(static_cast<std::uint8_t>(v)));
  }
}

TEST(SdlPaletteMapping, TheShowsRampsStayDistinct) {
  // Apart from the black at the foot of each ramp, no two drawn entries look alike on screen.
  struct Rgb {
    int r, g, b;
  };
  std::vector<Rgb> seen;
  for (int index = 100; index <= 163; ++index) {
    if ((index - 100) % 16 == 0) continue;
    const PaletteLevels levels = ShowPaletteEntry(static_cast<std::uint8_t>(index));
    const Rgb rgb{LevelIntensity(levels.red), LevelIntensity(levels.green), LevelIntensity(levels.blue)};
    for (const Rgb& other : seen) {
      EXPECT_FALSE(other.r == rgb.r && other.g == rgb.g && other.b == rgb.b) << "entry " << index;
    }
    seen.push_back(rgb);
  }
  EXPECT_EQ(seen.size(), 60U);
}

}  // namespace
}  // namespace newyear
