// The 6-bit levels of the VGA palette as 8-bit intensities: level v shows
// v/63 of full intensity, rounded to the nearest step of 255.
#pragma once

#include <cstdint>

namespace newyear {

// Like the DAC, only the low 6 bits of a level are used.
constexpr std::uint8_t LevelIntensity(std::uint8_t level) {
  const unsigned v = level & 0x3FU;
  return static_cast<std::uint8_t>((v * 255U + 31U) / 63U);
}

}  // namespace newyear
