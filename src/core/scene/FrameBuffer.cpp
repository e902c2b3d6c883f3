/*
 * Forwards the scene's display calls to its platform and aligns the frame to 16 bytes.
 */
#include "core/scene/FrameBuffer.h"

#include <cstring>

namespace newyear {

std::uint8_t* PlaceFrameInBlock(std::uint8_t* block) {
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  // An address with remainder 9 moves 7 bytes, an aligned one the full 16, so the block needs 16
  // bytes beyond the frame.
  const std::uintptr_t offset = 16 - (address % 16);  // 1..16
  return block + offset;
}

void EnterGraphicsMode(Scene& scene) { scene.platform->EnterGraphicsMode(); }

void LeaveGraphicsMode(Scene& scene) { scene.platform->LeaveGraphicsMode(); }

void ClearBuffer(Scene& scene, std::uint8_t color) { std::memset(scene.backBuffer, color, kFrameBytes); }

void PresentBuffer(Scene& scene) { scene.platform->PresentFrame(scene.backBuffer); }

void WaitRetrace(Scene& scene) { scene.platform->WaitRetrace(); }

}  // namespace newyear
