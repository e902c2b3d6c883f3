// The show's machine in a web page: the tick clock from WebPacing, key
// presses from the page's key events, the palette applied in software and
// the frame drawn on the canvas. Nothing here blocks: the retrace wait
// returns at once (the browser shows the canvas at its next refresh), and the
// show's frames end at FrameStep, the page's next callback taking the place
// of the closing wait (WebShow).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "machine/Platform.h"
#include "backends/web/RgbaPalette.h"
#include "backends/web/WebPacing.h"
#include "backends/web/WebScreen.h"

namespace newyear {

class WebPlatform final : public Platform {
 public:
  WebPlatform(WebPacing& pacing, WebScreen& screen) : pacing_(pacing), screen_(screen) {}

  std::int32_t TickCount() override { return pacing_.TickCount(); }
  // Never called: the page runs no closing wait, and inside a callback the
  // count stays put, so a wait here could never end.
  void IdleUntilTick(std::int32_t tick) override;
  bool KeyWaiting() override { return keysWaiting_ > 0; }
  void ReadKey() override;
  void EnterGraphicsMode() override;
  void LeaveGraphicsMode() override { screen_.ShowEnded(); }
  void SetPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) override {
    palette_.Set(index, red, green, blue);
  }
  void WaitRetrace() override {}
  void PresentFrame(const std::uint8_t* frame) override;
  std::uint8_t* AllocateFrameBlock(std::size_t bytes) override;
  void WriteConsoleLine(std::string_view line) override { screen_.ConsoleLine(line); }

  // A key press for the show; the page decides which of its events are one.
  void KeyPress() { ++keysWaiting_; }

 private:
  WebPacing& pacing_;
  WebScreen& screen_;
  int keysWaiting_ = 0;
  RgbaPalette palette_;
  std::unique_ptr<std::uint8_t[]> block_;
  std::array<std::uint8_t, kRgbaFrameBytes> rgba_{};
};

}  // namespace newyear
