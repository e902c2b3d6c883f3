// A deterministic machine for tests and rendering. Its clock moves only when
// the show waits: start-up happens in tick 0, frame f begins in tick f - 1,
// and the closing wait of a frame moves the clock to the next tick. Keys,
// the palette and every presented frame are recorded.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/PaletteLevels.h"
#include "machine/Ticks.h"
#include "machine/Platform.h"

namespace newyear {

class VirtualPlatform final : public Platform {
 public:
  // Receives each presented frame with its number (1 for the first).
  using FrameSink = std::function<void(const std::uint8_t* frame, std::int64_t frameNumber)>;

  std::int32_t TickCount() override { return tick_; }
  void IdleUntilTick(std::int32_t tick) override;
  bool KeyWaiting() override;
  void ReadKey() override;
  void EnterGraphicsMode() override;
  void LeaveGraphicsMode() override;
  void SetPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
  void WaitRetrace() override { ++retraceWaits_; }
  void PresentFrame(const std::uint8_t* frame) override;
  std::uint8_t* AllocateFrameBlock(std::size_t bytes) override;
  void WriteConsoleLine(std::string_view line) override { consoleLines_.emplace_back(line); }

  // --- set-up for a run ---
  void SetFrameSink(FrameSink sink) { sink_ = std::move(sink); }
  // Key presses already waiting before the program starts.
  void QueueKeys(int count) { keysWaiting_ += count; }
  // A key press arrives once this many frames have been presented.
  void PressKeyAfterFrames(std::int64_t frames, int keys = 1);
  // Each frame's work takes this many ticks (1 keeps up with the clock).
  void SetFrameCost(std::int32_t ticks) { frameCost_ = ticks; }
  void FailFrameAllocation() { failAllocation_ = true; }
  // Keeps a copy of every presented frame for LastFrame(). Off unless asked
  // for: the frame sink already sees each frame, and a copy of 64,000 bytes
  // per frame is a good part of a frame's work.
  void KeepLastFrame(bool keep = true) { keepLastFrame_ = keep; }

  // --- what happened ---
  std::int64_t FramesPresented() const { return framesPresented_; }
  std::int64_t RetraceWaits() const { return retraceWaits_; }
  int KeysRead() const { return keysRead_; }
  int KeysWaiting() const { return keysWaiting_; }
  bool InGraphicsMode() const { return graphicsMode_; }
  int GraphicsModeEntries() const { return graphicsEntries_; }
  int GraphicsModeExits() const { return graphicsExits_; }
  const std::array<PaletteLevels, 256>& PaletteState() const { return palette_; }
  const std::vector<std::uint8_t>& PaletteWriteOrder() const { return paletteOrder_; }
  const std::vector<std::string>& ConsoleLines() const { return consoleLines_; }
  // The last presented frame as it was presented (empty unless KeepLastFrame).
  const std::vector<std::uint8_t>& LastFrame() const { return lastFrame_; }
  bool FrameBlockAllocated() const { return !block_.empty(); }
  std::size_t FrameBlockBytes() const { return block_.size(); }

 private:
  std::int32_t tick_ = 0;
  std::int32_t frameCost_ = 1;
  int keysWaiting_ = 0;
  int keysRead_ = 0;
  std::int64_t keyAtFrame_ = -1;
  int keysAtFrame_ = 0;
  bool graphicsMode_ = false;
  int graphicsEntries_ = 0;
  int graphicsExits_ = 0;
  bool failAllocation_ = false;
  bool keepLastFrame_ = false;
  std::int64_t framesPresented_ = 0;
  std::int64_t retraceWaits_ = 0;
  std::array<PaletteLevels, 256> palette_{};
  std::vector<std::uint8_t> paletteOrder_;
  std::vector<std::string> consoleLines_;
  std::vector<std::uint8_t> block_;
  std::vector<std::uint8_t> lastFrame_;
  FrameSink sink_;
};

}  // namespace newyear
