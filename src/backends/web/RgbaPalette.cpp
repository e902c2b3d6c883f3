#include "backends/web/RgbaPalette.h"

#include <cstring>

#include "machine/Platform.h"

namespace newyear {

void RgbaPalette::Reset() { entries_.fill(Rgba{}); }

void RgbaPalette::Set(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  entries_[index] = Rgba{ToByte(red), ToByte(green), ToByte(blue), 255};
}

void RgbaPalette::Convert(const std::uint8_t* frame, std::uint8_t* rgba) const {
  static_assert(sizeof(Rgba) == 4);
  for (std::size_t p = 0; p < kFrameBytes; ++p) std::memcpy(rgba + 4 * p, &entries_[frame[p]], 4);
}

}  // namespace newyear
