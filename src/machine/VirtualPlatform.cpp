#include "machine/VirtualPlatform.h"

#include <algorithm>

namespace newyear {

void VirtualPlatform::IdleUntilTick(std::int32_t tick) {
  if (TicksSince(tick, tick_) > 0) tick_ = tick;
}

bool VirtualPlatform::KeyWaiting() { return keysWaiting_ > 0; }

void VirtualPlatform::ReadKey() {
  if (keysWaiting_ > 0) {
    --keysWaiting_;
    ++keysRead_;
  }
}

void VirtualPlatform::PressKeyAfterFrames(std::int64_t frames, int keys) {
  keyAtFrame_ = frames;
  keysAtFrame_ = keys;
  if (frames <= framesPresented_) {
    keysWaiting_ += keys;
    keyAtFrame_ = -1;
  }
}

void VirtualPlatform::EnterGraphicsMode() {
  graphicsMode_ = true;
  ++graphicsEntries_;
  palette_.fill(PaletteLevels{});
}

void VirtualPlatform::LeaveGraphicsMode() {
  graphicsMode_ = false;
  ++graphicsExits_;
}

void VirtualPlatform::SetPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  palette_[index] = PaletteLevels{red, green, blue};
  paletteOrder_.push_back(index);
}

void VirtualPlatform::PresentFrame(const std::uint8_t* frame) {
  ++framesPresented_;
  if (keepLastFrame_) lastFrame_.assign(frame, frame + kFrameBytes);
  if (sink_) sink_(frame, framesPresented_);
  if (keyAtFrame_ >= 0 && framesPresented_ >= keyAtFrame_) {
    keysWaiting_ += keysAtFrame_;
    keyAtFrame_ = -1;
  }
  // A slow frame's work lasts frameCost_ ticks: it is shown as tick
  // frameStart + frameCost_ begins, so the closing wait returns at once and the
  // next frame begins frameCost_ ticks after this one. A frame that keeps up
  // leaves the clock to the closing wait, which moves it to the next tick.
  if (frameCost_ > 1) {
    tick_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(tick_) + static_cast<std::uint32_t>(frameCost_));
  }
}

std::uint8_t* VirtualPlatform::AllocateFrameBlock(std::size_t bytes) {
  if (failAllocation_) return nullptr;
  block_.assign(bytes, 0xA5);  // not zero: the show must clear what it shows
  return block_.data();
}

}  // namespace newyear
