// The 256-entry palette applied in software: a frame of palette indices
// becomes the opaque RGBA pixels a canvas takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/PaletteLevels.h"
#include "machine/Platform.h"

namespace newyear {

inline constexpr std::size_t kRgbaFrameBytes = std::size_t{4} * kFrameBytes;

class RgbaPalette {
 public:
  // Every entry black.
  void Reset() { entries_.fill(Rgb{}); }
  // One entry from its 6-bit levels.
  void Set(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    entries_[index] = EightBitColour(PaletteLevels{red, green, blue});
  }
  Rgb Entry(std::uint8_t index) const { return entries_[index]; }

  // 64,000 indices into 256,000 RGBA bytes, every pixel opaque.
  void Convert(const std::uint8_t* frame, std::uint8_t* rgba) const;

 private:
  std::array<Rgb, 256> entries_{};
};

}  // namespace newyear
