// One palette entry as the DAC holds it: three 6-bit levels (0..63).
#pragma once

#include <cstdint>

namespace newyear {

struct PaletteLevels {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const PaletteLevels&, const PaletteLevels&) = default;
};

// A 6-bit DAC level v as an 8-bit colour level: round(v * 255 / 63).
constexpr std::uint8_t EightBitLevel(std::uint8_t level) {
  return static_cast<std::uint8_t>((level * 255 + 31) / 63);
}

}  // namespace newyear
