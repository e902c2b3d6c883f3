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
  // --at: how long after tick 0 the number's last point is to be written
  // (NumberCue); none without --at.
  std::optional<std::int64_t> numberAtNs = std::nullopt;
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
