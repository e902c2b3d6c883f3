/*
 * Runs the show one callback at a time; after a successful Start, passes continue until one
 * reports the end.
 */
#include "backends/web/WebShow.h"

#include "core/show/Program.h"

namespace newyear {

WebShow::WebShow(WebScreen& screen) : scene_(std::make_unique<Scene>()), platform_(pacing_, screen) {}

bool WebShow::Start(std::int32_t year) {
  started_ = StartProgram(*scene_, platform_, year);
  if (!started_) ended_ = true;
  return started_;
}

bool WebShow::AnimationFrame(double nowMs) {
  if (ended_ || !started_) return false;
  // No new tick yet: true keeps the callbacks coming without running a pass.
  if (!pacing_.BeginFrame(nowMs)) return true;
  if (!MainLoopPass(*scene_)) {
    ended_ = true;
    return false;
  }
  ++framesRun_;
  return true;
}

}  // namespace newyear
