// The narrow shape every output format shares: frames in, one file out.
#pragma once

#include <cstdint>

namespace newyear {

class FrameWriter {
 public:
  virtual ~FrameWriter() = default;
  // One 64,000-byte frame of palette indices, in show order.
  virtual void WriteFrame(const std::uint8_t* frame, std::int64_t frameNumber) = 0;
  // Completes the output; until then nothing stands under the final name.
  virtual void Finish() = 0;
};

}  // namespace newyear
