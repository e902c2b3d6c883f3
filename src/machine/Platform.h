// Everything the show asks of the machine. The show core calls nothing else;
// each back end (window, headless renderer, web page) implements this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace newyear {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kFrameBytes = 64000;       // one palette index per pixel, row after row
inline constexpr std::size_t kFrameBlockBytes = 64100;  // the block the frame is placed in

class Platform {
 public:
  virtual ~Platform() = default;

  // The timer's tick count (1193182/65536 Hz), one consistent 32-bit reading.
  virtual std::int32_t TickCount() = 0;
  // Called by the closing wait of a frame while the tick count has not yet
  // reached `tick`; a back end sleeps here instead of letting the caller
  // spin. It may return early. A back end that owns its loop runs no closing
  // wait (it calls the frame step once a new tick has begun).
  virtual void IdleUntilTick(std::int32_t tick) = 0;

  // True while at least one key press waits to be read.
  virtual bool KeyWaiting() = 0;
  // Removes one waiting key press.
  virtual void ReadKey() = 0;

  // The 320x200 256-colour display: black screen, entry 0 of the palette black.
  virtual void EnterGraphicsMode() = 0;
  // Back to the text display.
  virtual void LeaveGraphicsMode() = 0;
  // One palette entry; the levels are 6-bit (0..63).
  virtual void SetPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) = 0;

  // Returns at the start of a vertical retrace.
  virtual void WaitRetrace() = 0;
  // Shows the 64,000-byte frame; the frame is not changed.
  virtual void PresentFrame(const std::uint8_t* frame) = 0;

  // The memory the frame is placed in: kFrameBlockBytes bytes that live until
  // the process ends, or nullptr when they cannot be had.
  virtual std::uint8_t* AllocateFrameBlock(std::size_t bytes) = 0;
  // One line on the console (used for the run-time error).
  virtual void WriteConsoleLine(std::string_view line) = 0;
};

}  // namespace newyear
