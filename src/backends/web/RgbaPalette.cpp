/*
 * Turns palette indices into RGBA pixels; a byte index cannot overrun the 256 entries, and rgba
 * must hold kRgbaFrameBytes.
 */
#include "backends/web/RgbaPalette.h"

namespace newyear {

void RgbaPalette::Convert(const std::uint8_t* frame, std::uint8_t* rgba) const {
  for (std::size_t p = 0; p < kFrameBytes; ++p, rgba += 4) {
    const Rgb& colour = entries_[frame[p]];
    rgba[0] = colour.red;
    rgba[1] = colour.green;
    rgba[2] = colour.blue;
    rgba[3] = 255;
  }
}

}  // namespace newyear
