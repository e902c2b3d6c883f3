// The four 16-step colour ramps, each from black up to a bright colour.
#pragma once

#include <cstdint>

#include "core/scene/Scene.h"
#include "machine/PaletteLevels.h"

namespace newyear {

inline constexpr std::uint8_t kGreyRamp = 100;    // 100..115
inline constexpr std::uint8_t kYellowRamp = 116;  // 116..131
inline constexpr std::uint8_t kRedRamp = 132;     // 132..147
inline constexpr std::uint8_t kGreenRamp = 148;   // 148..163
inline constexpr std::uint8_t kRampSteps = 16;
// The brightest entry of a ramp.
constexpr std::uint8_t RampTop(std::uint8_t ramp) { return static_cast<std::uint8_t>(ramp + kRampSteps - 1); }

void SetPaletteEntry(Scene& scene, std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Loads the ramps, interleaved by step: 100, 116, 132, 148, 101, ...
void InitPalette(Scene& scene);

// The 6-bit levels of every entry as the show loads them (entries the show
// never sets are black), for back ends that need the palette up front.
PaletteLevels ShowPaletteEntry(std::uint8_t index);

}  // namespace newyear
