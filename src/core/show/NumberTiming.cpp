#include "core/show/NumberTiming.h"

#include <array>
#include <cassert>
#include <memory>
#include <utility>

#include "core/scene/Scene.h"
#include "core/show/FrameSequencer.h"
#include "core/show/Program.h"
#include "core/writing/WriterTable.h"
#include "machine/VirtualPlatform.h"
#include "machine/Ticks.h"

namespace newyear {

namespace {

bool NumberComplete(const Scene& scene) {
  for (std::int32_t n = 1; n <= kWriterCount; ++n) {
    if (WriterRowOf(n).lettering) continue;
    if (n > scene.writerCount || !scene.finished[n]) return false;
  }
  return true;
}

// The restart tick whose cycle writes the number's last point in tick
// `numberTick`; a tick too close for a whole lead gives 0, a cycle at once.
std::int32_t RestartTickBefore(std::int64_t numberTick, std::int32_t lead) {
  const std::int64_t restart = numberTick - lead;
  return restart > 0 ? static_cast<std::int32_t>(restart) : 0;
}

}  // namespace

std::int32_t FramesToNumberEnd(std::int32_t year) {
  // A cycle is far shorter; the bound only keeps a fault from looping forever.
  constexpr std::int32_t kFrameBound = 10000;
  const auto machine = std::make_unique<VirtualPlatform>();
  const auto scene = std::make_unique<Scene>();
  if (!StartProgram(*scene, *machine, year)) return 0;
  for (std::int32_t frame = 1; frame <= kFrameBound; ++frame) {
    RunFrame(*scene);
    if (NumberComplete(*scene)) return frame - 1;
  }
  assert(false && "the number is never complete");
  return 0;
}

std::function<std::int32_t()> NumberCue(std::int32_t year, std::function<std::int64_t()> nanosecondsToMoment) {
  return [lead = FramesToNumberEnd(year), toMoment = std::move(nanosecondsToMoment)] {
    return RestartTickBefore(FirstTickFrom(toMoment()), lead);
  };
}

}  // namespace newyear
