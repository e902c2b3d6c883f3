// One show cycle computed as fast as the page asks for it, for a video made in
// the browser: a fresh scene of its own (the show on the canvas runs on), and
// frame n presented as if the page had called back in tick n - 1, so each
// frame is the one the canvas shows in that tick and newyear-render writes.
#pragma once

#include <cstdint>

#include "backends/web/WebScreen.h"
#include "backends/web/WebShow.h"
#include "core/show/FrameSequencer.h"
#include "core/writing/Year.h"

namespace newyear {

class WebRecording {
 public:
  // Start-up of a show of `year`; Started() tells whether it could run.
  explicit WebRecording(std::int32_t year, std::int64_t lastFrame = kShowCycleLastFrame);

  bool Started() const { return started_; }
  std::int64_t LastFrame() const { return lastFrame_; }
  std::int64_t FramesDone() const { return show_.FramesRun(); }

  // The next frame's 320x200 RGBA pixels, valid until the next call; nothing
  // once the last frame has been given (or when start-up failed).
  const std::uint8_t* NextFrame();

 private:
  class Capture final : public WebScreen {
   public:
    void Clear() override {}
    void Present(const std::uint8_t* rgba) override { last = rgba; }
    void ShowEnded() override {}
    // The console belongs to the show on the canvas.
    void ConsoleLine(std::string_view /*line*/) override {}
    const std::uint8_t* last = nullptr;
  };

  Capture capture_;
  WebShow show_{capture_};
  std::int64_t lastFrame_;
  bool started_ = false;
};

}  // namespace newyear
