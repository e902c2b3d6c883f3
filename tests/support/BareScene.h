// A bare scene with a frame of its own, for drawing tests that need no
// platform: every byte starts as a value the show never draws.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/Platform.h"
#include "core/scene/Scene.h"

namespace newyear::testing {

inline constexpr std::uint8_t kUntouched = 0xEE;

struct BareScene {
  std::unique_ptr<Scene> scene = std::make_unique<Scene>();
  std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(kFrameBytes, kUntouched);

  BareScene() { scene->backBuffer = frame.data(); }

  std::uint8_t At(int x, int y) const { return frame[static_cast<std::size_t>(x + 320 * y)]; }
  int Touched() const {
    int n = 0;
    for (const std::uint8_t b : frame) n += b != kUntouched ? 1 : 0;
    return n;
  }
};

}  // namespace newyear::testing
