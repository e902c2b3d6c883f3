// Six-bit palette levels as 8-bit colours: v/63 of full intensity, only the
// low 6 bits counting, and no two of the show's drawn colours alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

#include "core/scene/Palette.h"
#include "machine/PaletteLevels.h"

namespace newyear {
namespace {

TEST(EightBitLevel, KnownLevels) {
  struct Case {
    int level;
    int eightBit;
  };
  const Case cases[] = {{0, 0},
                        {1, 4},
                        {4, 16},
                        {28, 113},
                        {31, 125},
                        {32, 130},
                        {60, 243},
                        {62, 251},
                        {63, 255},
                        // The DAC keeps only the low 6 bits.
                        {64, 0},
                        {100, 146},
                        {127, 255},
                        {255, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(EightBitLevel(static_cast<std::uint8_t>(c.level)), c.eightBit) << "level " << c.level;
  }
}

TEST(EightBitLevel, EveryLevelIsTheNearestToItsShareOf63) {
  for (int v = 0; v <= 63; ++v) {
    const auto level = static_cast<std::uint8_t>(v);
    EXPECT_EQ(EightBitLevel(level), std::lround(v * 255.0 / 63.0)) << "level " << v;
    if (v > 0) {
      EXPECT_GT(EightBitLevel(level), EightBitLevel(static_cast<std::uint8_t>(v - 1))) << "level " << v;
    }
    EXPECT_EQ(EightBitLevel(static_cast<std::uint8_t>(v + 64)), EightBitLevel(level)) << "level " << v;
  }
}

TEST(EightBitColour, EachLevelOnItsOwnChannel) {
  EXPECT_EQ(EightBitColour(PaletteLevels{28, 0, 60}), (Rgb{113, 0, 243}));
  EXPECT_EQ(EightBitColour(PaletteLevels{0, 63, 1}), (Rgb{0, 255, 4}));
}

// The show's ramps on screen are PaletteTest's table of known entries.
TEST(EightBitColour, TheShowsRampsStayDistinct) {
  // Apart from the black at the foot of each ramp, no two drawn entries look alike on screen.
  std::set<Rgb> seen;
  for (int index = 100; index <= 163; ++index) {
    if ((index - 100) % 16 == 0) continue;
    EXPECT_TRUE(seen.insert(EightBitColour(ShowPaletteEntry(static_cast<std::uint8_t>(index)))).second)
        << "entry " << index;
  }
  EXPECT_EQ(seen.size(), 60U);
}

}  // namespace
}  // namespace newyear
