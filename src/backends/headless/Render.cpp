#include "backends/headless/Render.h"

#include <memory>
#include <stdexcept>

#include "backends/headless/VirtualPlatform.h"
#include "core/show/FrameSequencer.h"
#include "core/show/Program.h"

namespace newyear {

void RenderFrames(const RenderRange& range, const std::vector<FrameWriter*>& writers,
                  const std::function<void(std::int64_t, std::int64_t)>& progress) {
  auto scene = std::make_unique<Scene>();
  VirtualPlatform platform;
  platform.SetFrameSink([&](const std::uint8_t* frame, std::int64_t number) {
    if (number < range.first) return;
    for (FrameWriter* writer : writers) writer->WriteFrame(frame, number);
  });
  if (!StartProgram(*scene, platform)) throw std::runtime_error("the frame block could not be had");
  for (std::int64_t f = 1; f <= range.last; ++f) {
    RunFrame(*scene);
    if (progress) progress(f, range.last);
  }
  for (FrameWriter* writer : writers) writer->Finish();
}

}  // namespace newyear
