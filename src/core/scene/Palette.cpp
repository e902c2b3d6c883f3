/*
 * Works out the ramp colours from the index alone, so the palette loaded at start-up and the
 * levels given to back ends share one formula.
 */
#include "core/scene/Palette.h"

namespace newyear {

void SetPaletteEntry(Scene& scene, std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  scene.platform->SetPaletteEntry(index, red, green, blue);
}

void InitPalette(Scene& scene) {
  for (int step = 0; step <= 15; ++step) {
    for (int ramp = 0; ramp < 4; ++ramp) {
      const auto index = static_cast<std::uint8_t>(kGreyRamp + 16 * ramp + step);
      const PaletteLevels levels = ShowPaletteEntry(index);
      SetPaletteEntry(scene, index, levels.red, levels.green, levels.blue);
    }
  }
}

PaletteLevels ShowPaletteEntry(std::uint8_t index) {
  if (index < kGreyRamp || index > kGreenRamp + 15) return {};
  const int ramp = (index - kGreyRamp) / 16;
  // Index 137 is 37 past the grey start: ramp 2 (red), step 5, level 20. The top step gives 60.
  const auto level = static_cast<std::uint8_t>(4 * ((index - kGreyRamp) % 16));
  switch (ramp) {
    case 0: return {level, level, level};
    case 1: return {level, level, 0};
    case 2: return {level, 0, 0};
    default: return {0, level, 0};
  }
}

}  // namespace newyear
