// The four colour ramps as start-up loads them and as they look on screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/scene/Palette.h"
#include "support/KnownShowColours.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

// Checks the colours through two routes: the palette state a started show leaves in its platform,
// and the pure lookup ShowPaletteEntry. Known entries and the ramp formula fix the values, while
// the recorded write order fixes how they were loaded. Each test starts its own show, since the
// palette is filled only by Start.
TEST(Palette, KnownEntriesAsLoadedDefinedAndOnScreen) {
  TestShow show;
  show.Start();
  const auto& palette = show.platform.PaletteState();
  for (const KnownShowColour& known : kKnownShowColours) {
    EXPECT_EQ(palette[known.index], known.levels) << "entry " << int{known.index};
    EXPECT_EQ(ShowPaletteEntry(known.index), known.levels) << "entry " << int{known.index};
    EXPECT_EQ(EightBitColour(palette[known.index]), known.colour) << "entry " << int{known.index};
  }
}

TEST(Palette, FourRampsOfSixteenStepsFromBlack) {
  TestShow show;
  show.Start();
  const auto& palette = show.platform.PaletteState();
  for (int step = 0; step < 16; ++step) {
    // Levels rise by 4 a step, from 0 to 4 * 15 = 60, so entry 100 + 15 = 115 is {60, 60, 60}.
    const auto level = static_cast<std::uint8_t>(4 * step);
    EXPECT_EQ(palette[static_cast<std::size_t>(100 + step)], (PaletteLevels{level, level, level})) << step;
    EXPECT_EQ(palette[static_cast<std::size_t>(116 + step)], (PaletteLevels{level, level, 0})) << step;
    EXPECT_EQ(palette[static_cast<std::size_t>(132 + step)], (PaletteLevels{level, 0, 0})) << step;
    EXPECT_EQ(palette[static_cast<std::size_t>(148 + step)], (PaletteLevels{0, level, 0})) << step;
  }
  // No level reaches 63.
  for (const PaletteLevels& p : palette) {
    // The loop covers the whole palette, so the entries outside the ramps must keep to the limit
    // too.
    EXPECT_LE(p.red, 60);
    EXPECT_LE(p.green, 60);
    EXPECT_LE(p.blue, 60);
  }
}

TEST(Palette, SixtyFourWritesInterleavedByStepAfterTheModeSwitch) {
  TestShow show;
  show.Start();
  std::vector<std::uint8_t> want;
  for (int step = 0; step < 16; ++step) {
    // The ramp is the inner loop, which gives 100, 116, 132, 148, then 101, 117 and so on up to
    // 163.
    for (const int ramp : {100, 116, 132, 148}) want.push_back(static_cast<std::uint8_t>(ramp + step));
  }
  EXPECT_EQ(show.platform.PaletteWriteOrder(), want);
  // The mode switch loads the default palette; the ramps are there, so they came after it.
  EXPECT_EQ(show.platform.GraphicsModeEntries(), 1);
  EXPECT_EQ(show.platform.PaletteState()[115], (PaletteLevels{60, 60, 60}));
}

TEST(Palette, NothingChangesItWhileTheShowRuns) {
  TestShow show;
  show.Start();
  const auto loaded = show.platform.PaletteState();
  show.RunUntil(240);  // a whole cycle with its reset
  // The count catches a rewrite with equal values, which the comparison of states below could not
  // see.
  EXPECT_EQ(show.platform.PaletteWriteOrder().size(), 64U);
  EXPECT_EQ(show.platform.PaletteState(), loaded);
}

TEST(Palette, ShowPaletteEntryGivesTheSameLevels) {
  TestShow show;
  show.Start();
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int index = 0; index < 256; ++index) {
    const auto entry = static_cast<std::uint8_t>(index);
    EXPECT_EQ(ShowPaletteEntry(entry), show.platform.PaletteState()[entry]) << "entry " << index;
  }
}

}  // namespace
}  // namespace newyear::testing
