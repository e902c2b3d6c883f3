// The 256-entry palette applied in software: a frame of palette indices
// becomes the opaque RGBA pixels a canvas takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace newyear {

inline constexpr std::size_t kRgbaFrameBytes = std::size_t{4} * 64000;

class RgbaPalette {
 public:
  struct Rgba {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
  };

  // A 6-bit DAC level v stands for v/63 of full intensity: round(v * 255 / 63).
  // The DAC takes only the low 6 bits of what is written.
  static constexpr std::uint8_t ToByte(std::uint8_t level) {
    return static_cast<std::uint8_t>(((level & 63) * 255 + 31) / 63);
  }

  RgbaPalette() { Reset(); }

  // Every entry black.
  void Reset();
  void Set(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  Rgba Entry(std::uint8_t index) const { return entries_[index]; }

  // 64,000 indices into 256,000 RGBA bytes.
  void Convert(const std::uint8_t* frame, std::uint8_t* rgba) const;

 private:
  std::array<Rgba, 256> entries_{};
};

}  // namespace newyear
