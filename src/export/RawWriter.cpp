/*
 * Passes each frame's kFrameBytes bytes straight to the file, ignoring the frame number.
 */
#include "export/RawWriter.h"

#include "machine/Platform.h"

namespace newyear {

void RawWriter::WriteFrame(const std::uint8_t* frame, std::int64_t /*frameNumber*/) { file_.Write(frame, kFrameBytes); }

}  // namespace newyear
