#include "backends/web/WebRecording.h"

#include "machine/Ticks.h"

namespace newyear {

WebRecording::WebRecording(std::int32_t year, std::int64_t lastFrame) : lastFrame_(lastFrame) {
  started_ = show_.Start(year);
}

const std::uint8_t* WebRecording::NextFrame() {
  if (!started_ || show_.FramesRun() >= lastFrame_) return nullptr;
  // The clock starts at 0 with frame 1; frame n + 1 is asked for half way
  // through tick n, where no rounding can put it in a neighbouring tick.
  const std::int64_t done = show_.FramesRun();
  const std::int64_t middleNs = (TickStart(done) + TickStart(done + 1)) / 2;
  const double nowMs = done == 0 ? 0.0 : static_cast<double>(middleNs) / 1.0e6;
  capture_.last = nullptr;
  if (!show_.AnimationFrame(nowMs) || capture_.last == nullptr) {
    return nullptr;
  }
  return capture_.last;
}

}  // namespace newyear
