// One palette entry as the DAC holds it (three 6-bit levels), and the 8-bit
// colour it stands for on today's screens and in today's files.
#pragma once

#include <cstdint>
#include <tuple>

namespace newyear {

struct PaletteLevels {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const PaletteLevels&, const PaletteLevels&) = default;
};

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  // An order, for maps and sets of colours.
  friend bool operator<(const Rgb& a, const Rgb& b) {
    return std::tie(a.red, a.green, a.blue) < std::tie(b.red, b.green, b.blue);
  }
};

// A 6-bit DAC level v stands for v/63 of full intensity: round(v * 255 / 63).
// Like the DAC, only the low 6 bits of what is written count.
constexpr std::uint8_t EightBitLevel(std::uint8_t level) {
  return static_cast<std::uint8_t>(((level & 63U) * 255U + 31U) / 63U);
}

constexpr Rgb EightBitColour(const PaletteLevels& levels) {
  return Rgb{EightBitLevel(levels.red), EightBitLevel(levels.green), EightBitLevel(levels.blue)};
}

}  // namespace newyear
