#include "backends/web/WebShow.h"

#include <cmath>

#include "core/show/NumberTiming.h"
#include "core/show/Program.h"

namespace newyear {

WebShow::WebShow(WebScreen& screen) : scene_(std::make_unique<Scene>()), platform_(pacing_, screen) {}

bool WebShow::Start(std::int32_t year) {
  year_ = year;
  started_ = StartProgram(*scene_, platform_, year);
  if (!started_) ended_ = true;
  return started_;
}

bool WebShow::AnimationFrame(double nowMs) {
  if (ended_ || !started_) return false;
  const bool first = !pacing_.Started();
  if (!pacing_.BeginFrame(nowMs)) return true;
  if (first && numberAtMs_) {
    // The clock starts with the first frame: the moment as the tick that begins at or after it.
    const double ticks = std::ceil((*numberAtMs_ - nowMs) / WebPacing::kMillisecondsPerTick);
    const auto numberTick = static_cast<std::int64_t>(ticks > 0.0 ? ticks : 0.0);
    run_.restartTick = RestartTickForNumberAt(numberTick, year_);
  }
  if (!MainLoopPass(*scene_, run_)) {
    ended_ = true;
    return false;
  }
  ++framesRun_;
  return true;
}

}  // namespace newyear
