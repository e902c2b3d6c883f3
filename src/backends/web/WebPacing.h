// The show's tick clock in a web page, which must never block. The page calls
// BeginFrame from every animation callback; the next pass of the main loop is
// due once a new tick has begun since the last frame began, which is the
// moment the frame's closing wait, WaitTicksSince(0), would have returned.
// The count the show reads is the tick in which the last frame began, so it
// stays put while a frame runs.
#pragma once

#include <cstdint>

#include "machine/Ticks.h"

namespace newyear {

class WebPacing {
 public:
  // The tick in which a moment falls, `elapsedMs` after the clock started
  // (tick 0 for any moment before).
  static std::int32_t TickAt(double elapsedMs);

  // At an animation callback, `nowMs` on the page's clock (performance.now()).
  // Returns true when a frame is due; the frame then belongs to the tick that
  // has begun. The first call starts the clock at zero and is always due, so
  // start-up and the first frame fall in tick 0. However long the page was
  // away (a hidden tab), at most one frame is due per call: the show resumes
  // as a slow machine would, without a burst.
  bool BeginFrame(double nowMs);

  // What the show reads as the tick count.
  std::int32_t TickCount() const { return frameTick_; }

  bool Started() const { return started_; }
  // The page's clock when the first frame was due: tick 0 begins there.
  double OriginMs() const { return originMs_; }

 private:
  bool started_ = false;
  double originMs_ = 0.0;
  std::int32_t frameTick_ = 0;  // the tick in which the last frame began
};

}  // namespace newyear
