// Runs the show on the virtual machine and hands frames to the writers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/writing/Year.h"
#include "export/FrameWriter.h"
#include "export/IndexedImage.h"

namespace newyear {

// Which frames of which show.
struct RenderRange {
  std::int64_t first = 1;  // the first frame written; earlier ones are computed only
  std::int64_t last = 1;
  std::int32_t year = kDefinedYear;  // the year the greeting names
  // A new cycle in the frame of this tick (frame tick + 1), so that the
  // number is written at a chosen moment; none without --at.
  std::optional<std::int32_t> restartTick = std::nullopt;
};

// The palette the show sets in its start-up (the same for every year), as
// the virtual machine records it, in 8-bit colours: what every picture and
// video is drawn in.
const ColourTable& ShowColourTable();

// Frames first..last of the show, each to every writer, then Finish on each.
// `progress` (may be empty) is told after each computed frame.
void RenderFrames(const RenderRange& range, const std::vector<FrameWriter*>& writers,
                  const std::function<void(std::int64_t done, std::int64_t total)>& progress = {});

}  // namespace newyear
