// A fresh show on the virtual machine, for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/VirtualPlatform.h"
#include "core/scene/Scene.h"
#include "core/writing/Year.h"

namespace newyear::testing {

struct TestShow {
  TestShow() { platform.KeepLastFrame(); }  // tests read what was presented, also after drawing on
  std::unique_ptr<Scene> scene = std::make_unique<Scene>();
  VirtualPlatform platform;

  // Start-up up to the first frame (frame block, graphics mode, InitScene),
  // for the greeting of `year`.
  void Start(std::int32_t year = kDefinedYear);
  // Runs one frame; returns its number (1 for the first).
  std::int64_t Frame();
  // Runs frames until `frame` has been run.
  void RunUntil(std::int64_t frame);
  std::int64_t framesRun = 0;
};

// The reference frame hashes shipped with the tests: index f holds frame f's.
std::vector<std::string> ReferenceFrameHashes();

}  // namespace newyear::testing
