// The show in a desktop window through SDL2.
//
// The window shows the 320x200 frame at the VGA screen's 4:3 shape, scaled
// to the nearest pixel and letterboxed in black, through the 256-entry
// palette applied in software. The tick count runs from a monotonic clock,
// zero once the window is open. Key presses, a request to close the window
// and SIGINT/SIGTERM are all keys waiting for the show; lone modifier and
// lock keys are not, and F11 and Alt+Enter switch fullscreen instead. In a
// window it was given (a screensaver's) no key ends the show: the owner of
// the window ends it with a signal, or by destroying the window.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "machine/PaletteLevels.h"
#include "machine/Platform.h"
#include "cli/StandardStreams.h"
#include "backends/desktop/NearestScaler.h"
#include "backends/desktop/TickClock.h"
#include "backends/desktop/WindowGeometry.h"
#include "backends/desktop/WindowRequest.h"
#include "backends/desktop/X11Desktop.h"

namespace newyear {

// No window can be opened: no display, or nothing to draw with.
class DisplayUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The command line asked for a window that cannot be had (a display SDL
// does not list); a usage error.
class WindowRequestRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How the window's picture reaches the screen.
enum class Presentation {
  kRenderer,       // SDL_Renderer, with vertical sync on a GPU
  kWindowSurface,  // own nearest-neighbour scale into the window surface, a shared-memory image
};

class SdlPlatform final : public Platform {
 public:
  SdlPlatform() = default;
  explicit SdlPlatform(const WindowRequest& request) : request_(request) {}
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  std::int32_t TickCount() override { return clock_.Count(MonotonicNow()); }
  void IdleUntilTick(std::int32_t tick) override;
  bool KeyWaiting() override;
  void ReadKey() override;
  // Opens the window (this is the first use of SDL's video); throws
  // DisplayUnavailable when there is no display.
  void EnterGraphicsMode() override;
  // Closes the window and shuts SDL down.
  void LeaveGraphicsMode() override;
  void SetPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
  // Returns at once: a window surface has no retrace to wait for, and with a
  // renderer the present that follows is the one that waits for vertical sync.
  void WaitRetrace() override {}
  void PresentFrame(const std::uint8_t* frame) override;
  std::uint8_t* AllocateFrameBlock(std::size_t bytes) override;
  void WriteConsoleLine(std::string_view line) override;

  // How long after tick 0 the wall clock (CLOCK_REALTIME) reaches second
  // `seconds` since the epoch, read from both clocks now, so that a change of
  // the wall clock since start-up is followed; from now before the window opens.
  std::int64_t NanosecondsToWallTime(std::int64_t seconds) const;

  // The stop signal that ended the show, or 0.
  int StopSignal() const { return stopSignal_; }

  // The fault line of the start (from before the command line is read) is
  // kept until the window is open: under a tight memory limit the stack may
  // fail to grow anywhere on the way there.
  void KeepFaultLineUntilOpen(std::unique_ptr<FaultLine> faults) { openingFaults_ = std::move(faults); }

 private:
  std::unique_ptr<FaultLine> openingFaults_;
  void StartVideo();
  void OpenWindow();
  SDL_Rect ChooseWindowPlace();
  void AdoptWindow();
  void SetFullscreen(bool on);
  bool Fullscreen() const;
  void HandleKey(const SDL_KeyboardEvent& key);
  bool TryHardwareRenderer(const SDL_Rect& size);
  bool TryWindowSurface(const SDL_Rect& size);
  bool TryRenderer(Uint32 flags);
  void CloseWindow();
  // SDL's place "centred on display n" (SDL_WINDOWPOS_CENTERED is display 0's).
  static int CentredOn(int display);
  void PumpEvents();
  void Redraw();
  void DrawToSurface();
  void DrawWithRenderer();
  void UpdateColours(const SDL_PixelFormat* format);

  WindowRequest request_;
  TickClock clock_;
  int endsWaiting_ = 0;  // key presses, close requests and stop signals not yet read
  int stopSignal_ = 0;

  std::array<PaletteLevels, 256> palette_{};
  bool coloursStale_ = true;
  PixelColours colours_{};
  std::uint32_t black_ = 0;
  std::array<std::uint8_t, kFrameBytes> shown_{};  // what the window shows (redrawn after a resize)

  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  Presentation presentation_ = Presentation::kWindowSurface;
  // Fullscreen by our own hand, where no window manager would do it: the
  // window's place before, to go back to.
  bool placedFullscreen_ = false;
  bool displayChosen_ = false;  // --display: fullscreen there, not where the window is
  int display_ = 0;
  SDL_Rect placeBefore_{};
  ForeignWindowWatch foreignWatch_;
  bool foreignGone_ = false;
  // Window surface
  NearestScaler scaler_;
  // The frame the window surface holds as painted: only what differs is
  // painted again into the same surface.
  std::array<std::uint8_t, kFrameBytes> painted_{};
  bool barsStale_ = true;
  // Renderer
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool vsync_ = false;
  int slowPresents_ = 0;

  void* frameBlock_ = nullptr;
};

}  // namespace newyear
