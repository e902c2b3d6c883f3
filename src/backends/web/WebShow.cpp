#include "backends/web/WebShow.h"

#include <cmath>

#include "core/show/NumberTiming.h"
#include "machine/Ticks.h"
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
    // The clock starts with the first frame: the moment as the tick that begins at or after it,
    // to the nearest nanosecond (a page's clock is far coarser).
    const double aheadMs = *numberAtMs_ - nowMs;
    constexpr double kNanosecondsPerMillisecond = 1e6;
    const std::int64_t numberTick = aheadMs > 0.0 ? FirstTickFrom(std::llround(aheadMs * kNanosecondsPerMillisecond)) : 0;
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
