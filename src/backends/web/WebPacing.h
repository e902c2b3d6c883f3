// The show's tick clock in a web page, which must never block. The page calls
// BeginFrame from every animation callback; a frame runs only when a new tick
// has begun since the last frame began, which is the moment WaitTicksSince(0)
// would have returned. Inside a frame the show sees the tick in which the
// frame began; once the frame's closing wait starts idling, it sees the tick
// it waits for, so the wait returns at once and the callback can end.
#pragma once

#include <cstdint>

namespace newyear {

class WebPacing {
 public:
  // The PC timer: 1193182 / 65536 ticks per second.
  static constexpr double kMillisecondsPerTick = 65536.0 * 1000.0 / 1193182.0;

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
  std::int32_t TickCount() const { return reported_; }

  // The closing wait of a frame: the frame is over, and the next one may not
  // begin before the clock has reached `tick`.
  void IdleUntilTick(std::int32_t tick);

  bool Started() const { return started_; }

 private:
  bool started_ = false;
  double originMs_ = 0.0;
  std::int32_t reported_ = 0;    // the tick count the show sees
  std::int32_t frameTick_ = 0;   // the tick in which the last frame began
  std::int32_t resumeTick_ = 0;  // the tick the last closing wait waited for
};

}  // namespace newyear
