// The off-screen frame and the routines that write it and show it.
#pragma once

#include <cstdint>

#include "core/scene/Scene.h"

namespace newyear {

// Where the frame lies inside its block: at the first 16-byte boundary
// strictly after the block's first byte, 1 to 16 bytes in.
std::uint8_t* PlaceFrameInBlock(std::uint8_t* block);

void EnterGraphicsMode(Scene& scene);
void LeaveGraphicsMode(Scene& scene);

// No clipping: callers keep 0 <= x <= 319 and 0 <= y <= 199. The form on a
// frame pointer serves loops that keep the frame in a local.
inline void PutPixel(std::uint8_t* frame, std::int32_t x, std::int32_t y, std::uint8_t color) {
  frame[x + kScreenWidth * y] = color;
}
inline void PutPixel(Scene& scene, std::int16_t x, std::int16_t y, std::uint8_t color) {
  PutPixel(scene.backBuffer, x, y, color);
}

void ClearBuffer(Scene& scene, std::uint8_t color);
void PresentBuffer(Scene& scene);
void WaitRetrace(Scene& scene);

}  // namespace newyear
