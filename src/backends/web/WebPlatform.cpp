/*
 * Serves the show's machine calls from a key count, a software palette and owned buffers; each
 * frame is converted into rgba_ before the screen gets it.
 */
#include "backends/web/WebPlatform.h"

#include <cstdlib>
#include <new>

namespace newyear {

void WebPlatform::IdleUntilTick(std::int32_t /*tick*/) { std::abort(); }

void WebPlatform::ReadKey() {
  if (keysWaiting_ > 0) --keysWaiting_;
}

void WebPlatform::EnterGraphicsMode() {
  palette_.Reset();
  screen_.Clear();
}

void WebPlatform::PresentFrame(const std::uint8_t* frame) {
  palette_.Convert(frame, rgba_.data());
  screen_.Present(rgba_.data());
}

std::uint8_t* WebPlatform::AllocateFrameBlock(std::size_t bytes) {
  // With nothrow, a failed allocation gives null rather than an exception.
  block_.reset(new (std::nothrow) std::uint8_t[bytes]);
  return block_.get();
}

}  // namespace newyear
