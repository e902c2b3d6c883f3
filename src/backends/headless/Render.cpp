/*
 * Runs the whole show program on a virtual platform, once briefly to learn its palette and once in
 * full to feed frames to the writers. A key press scheduled by frame count ends each run.
 */
#include "backends/headless/Render.h"

#include <memory>
#include <stdexcept>

#include "machine/VirtualPlatform.h"
#include "cli/Translate.h"
#include "core/show/NumberTiming.h"
#include "core/show/Program.h"

namespace newyear {

const ColourTable& ShowColourTable() {
  // clang-format off
  static const ColourTable table = [] {
    // Runs once, on the first call; if it throws, the next call tries again.
    auto scene = std::make_unique<Scene>();
    VirtualPlatform platform;
    platform.PressKeyAfterFrames(1);  // start-up and one frame
    ShowRun run;
    if (RunProgram(*scene, platform, kDefinedYear, run) != kExitOk)
      throw std::runtime_error(Translate("the frame block could not be had"));
    ColourTable colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = EightBitColour(platform.PaletteState()[i]);
    return colours;
  }();
  // clang-format on
  return table;
}

void RenderFrames(const RenderRange& range, const std::vector<FrameWriter*>& writers,
                  const std::function<void(std::int64_t, std::int64_t)>& progress) {
  auto scene = std::make_unique<Scene>();
  VirtualPlatform platform;
  platform.SetFrameSink([&](const std::uint8_t* frame, std::int64_t number) {
    // Frames before the range are still computed, because the show must run through them, but only
    // progress hears of them.
    if (number >= range.first) {
      for (FrameWriter* writer : writers) writer->WriteFrame(frame, number);
    }
    if (progress) progress(number, range.last);
  });
  // The whole program, as a window runs it, ended by a key pressed during the last frame.
  platform.PressKeyAfterFrames(range.last);
  ShowRun run;
  if (range.numberAtNs) run.restartTick = NumberCue(range.year, [ns = *range.numberAtNs] { return ns; });
  if (RunProgram(*scene, platform, range.year, run) != kExitOk)
    throw std::runtime_error(Translate("the frame block could not be had"));
  // Reached only after a complete run: when the show fails or a writer throws, no writer is
  // finished.
  for (FrameWriter* writer : writers) writer->Finish();
}

}  // namespace newyear
