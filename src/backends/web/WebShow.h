// The show driven by the page's animation callbacks instead of a blocking
// main loop. Each callback that finds a new tick begun runs one pass of the
// show's main loop (MainLoopPass: the key test, then one frame step that
// presents itself); the pass that finds a key waiting ends the show.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "backends/web/WebPacing.h"
#include "backends/web/WebPlatform.h"
#include "backends/web/WebScreen.h"
#include "core/scene/Scene.h"
#include "core/show/Program.h"
#include "core/writing/Year.h"

namespace newyear {

class WebShow {
 public:
  explicit WebShow(WebScreen& screen);

  // Start-up up to the first frame: frame block, graphics mode, InitScene
  // with the year the greeting names. False (after the run-time error line
  // on the console) when the frame block cannot be had.
  bool Start(std::int32_t year = kDefinedYear);

  // One animation callback at `nowMs` (performance.now()). Returns false once
  // the show has ended: the page stops asking.
  bool AnimationFrame(double nowMs);

  // Have the number written at `pageMs` on the page's clock (performance.now()):
  // the cycle that writes it starts so long before (?at=HH:MM). Before Start.
  void NumberAt(double pageMs) { numberAtMs_ = pageMs; }

  // A key press for the show (a key, the end control or the end gesture).
  void KeyPress() { platform_.KeyPress(); }

  std::int64_t FramesRun() const { return framesRun_; }
  bool Ended() const { return ended_; }

 private:
  std::unique_ptr<Scene> scene_;
  WebPacing pacing_;
  WebPlatform platform_;
  ShowRun run_;
  std::optional<double> numberAtMs_;
  bool started_ = false;
  bool ended_ = false;
  std::int64_t framesRun_ = 0;
};

}  // namespace newyear
