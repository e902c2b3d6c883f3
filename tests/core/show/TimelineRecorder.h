// Watches a running show frame by frame and notes in which frame each event
// of a show cycle happened.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "support/TestShow.h"

namespace newyear::testing {

struct WriterFrames {
  std::int64_t launch = 0;
  std::int64_t arrival = 0;
  std::int64_t endOfWriting = 0;
  std::int64_t departure = 0;
};

struct CycleFrames {
  std::array<WriterFrames, 8> writers{};  // 1..7 used
  std::array<std::int32_t, 8> launchTicks{};
  std::int64_t finale = 0;
  std::int64_t sparkle = 0;
  std::int64_t reset = 0;
  std::int32_t textPixelsAtReset = 0;
};

struct FrameFacts {
  std::int32_t frameStart = 0;
  std::int32_t sparkleCountdown = 0;
  bool sparkling = false;
};

class TimelineRecorder {
 public:
  explicit TimelineRecorder(TestShow& show) : show_(show) { cycles_.emplace_back(); }

  // Runs frames up to and including `lastFrame`, noting what changed in each.
  void RunUntil(std::int64_t lastFrame) {
    while (show_.framesRun < lastFrame) Step();
  }

  const std::vector<CycleFrames>& Cycles() const { return cycles_; }
  // Facts seen after each frame; index f for frame f.
  const std::vector<FrameFacts>& Facts() const { return facts_; }

 private:
  void Step() {
    const Scene& s = *show_.scene;
    const std::int32_t writersBefore = s.writerCount;
    const std::int32_t textBefore = s.textPixelCount;
    std::array<bool, 8> arrived{}, finished{}, departed{};
    for (std::int32_t k = 1; k <= 7; ++k) {
      arrived[static_cast<std::size_t>(k)] = s.arrived[k];
      finished[static_cast<std::size_t>(k)] = s.finished[k];
      departed[static_cast<std::size_t>(k)] = s.departed[k];
    }
    const bool finaleBefore = s.finaleStarted;
    const bool sparklingBefore = s.sparkling;

    const std::int64_t f = show_.Frame();
    if (facts_.empty()) facts_.emplace_back();
    facts_.push_back({s.frameStart, s.sparkleCountdown, s.sparkling});

    if (writersBefore == 7 && s.writerCount == 0) {
      cycles_.back().reset = f;
      cycles_.back().textPixelsAtReset = textBefore;
      cycles_.emplace_back();
      return;
    }
    CycleFrames& c = cycles_.back();
    for (std::int32_t k = 1; k <= 7; ++k) {
      const auto n = static_cast<std::size_t>(k);
      if (k > writersBefore && k <= s.writerCount) {
        c.writers[n].launch = f;
        c.launchTicks[n] = s.launchTimer;
      }
      if (!arrived[n] && s.arrived[k]) c.writers[n].arrival = f;
      if (!finished[n] && s.finished[k]) c.writers[n].endOfWriting = f;
      if (!departed[n] && s.departed[k]) c.writers[n].departure = f;
    }
    if (!finaleBefore && s.finaleStarted) c.finale = f;
    if (!sparklingBefore && s.sparkling) c.sparkle = f;
  }

  TestShow& show_;
  std::vector<CycleFrames> cycles_;
  std::vector<FrameFacts> facts_;
};

// Ten comets that never move, never retire and never show: the sky stays
// free of comets and no further comet is launched.
inline void ParkTenIdleComets(Scene& scene) {
  scene.cometCount = 10;
  for (std::int32_t k = 1; k <= 10; ++k) {
    Body& b = scene.comets[k];
    b.x = -1000;
    b.y = -1000;
    b.vx = 0;
    b.vy = 0;
  }
}

}  // namespace newyear::testing
