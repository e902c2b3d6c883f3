#include "backends/web/WebShow.h"

#include <cmath>

#include "core/show/NumberTiming.h"
#include "core/show/Program.h"

namespace newyear {

WebShow::WebShow(WebScreen& screen) : scene_(std::make_unique<Scene>()), platform_(pacing_, screen) {}

bool WebShow::Start(std::int32_t year) {
  if (numberAtMs_) {
    // Whole nanoseconds from tick 0, which begins with the first frame (a page's clock is far coarser).
    run_.restartTick = NumberCue(year, [this, numberAtMs = *numberAtMs_] {
      constexpr double kNanosecondsPerMillisecond = 1e6;
      return std::llround((numberAtMs - pacing_.OriginMs()) * kNanosecondsPerMillisecond);
    });
  }
  started_ = StartProgram(*scene_, platform_, year);
  if (!started_) ended_ = true;
  return started_;
}

bool WebShow::AnimationFrame(double nowMs) {
  if (ended_ || !started_) return false;
  if (!pacing_.BeginFrame(nowMs)) return true;
  if (!MainLoopPass(*scene_, run_)) {
    ended_ = true;
    return false;
  }
  ++framesRun_;
  return true;
}

}  // namespace newyear
