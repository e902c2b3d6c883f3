// The show's machine on Windows: a Win32 window drawn from an 8-bit DIB with
// the show's palette (nearest scaling, 4:3 in black bars), the PC timer's
// ticks on QueryPerformanceCounter, waits on a high-resolution waitable
// timer, and the keys. As a screensaver the same window covers every monitor
// or fills the preview window it is given.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <array>
#include <optional>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "backends/windows/Picture.h"
#include "backends/windows/WindowsOptions.h"
#include "machine/Platform.h"

namespace newyear {

struct WinWindowRequest {
  WinMode mode = WinMode::kWindow;  // kWindow, kScreensaver or kPreview
  bool fullscreen = false;
  std::optional<WindowGeometry> geometry;
  HWND parent = nullptr;  // kPreview: the window drawn into
};

// The window could not be made; what() is the reason.
class WindowUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WindowsPlatform final : public Platform {
 public:
  explicit WindowsPlatform(const WinWindowRequest& request);
  ~WindowsPlatform() override;
  WindowsPlatform(const WindowsPlatform&) = delete;
  WindowsPlatform& operator=(const WindowsPlatform&) = delete;

  // How long after tick 0 the wall clock reaches second `seconds` since the epoch, by the tick count's own
  // clock (NumberCue's measure).
  std::int64_t NanosecondsToMoment(std::int64_t seconds) const;

  std::int32_t TickCount() override;
  void IdleUntilTick(std::int32_t tick) override;
  bool KeyWaiting() override;
  void ReadKey() override;
  void EnterGraphicsMode() override;
  void LeaveGraphicsMode() override;
  void SetPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
  void WaitRetrace() override {}
  void PresentFrame(const std::uint8_t* frame) override;
  std::uint8_t* AllocateFrameBlock(std::size_t bytes) override;
  void WriteConsoleLine(std::string_view line) override;

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OpenWindow();
  void Pump();
  HWND Surface() const;  // the window drawn into
  void Layout();
  void Draw(HDC dc);
  void ToggleFullscreen();
  std::int64_t Now() const;
  void EndShow();  // closed, or a screensaver's end: one key press, once

  WinWindowRequest request_;
  HWND window_ = nullptr;
  HANDLE timer_ = nullptr;
  std::int64_t frequency_ = 1;
  std::int64_t startNs_ = 0;
  bool started_ = false;
  int keys_ = 0;
  bool ended_ = false;
  bool fullscreen_ = false;
  WINDOWPLACEMENT placement_{};
  std::optional<POINT> firstMouse_;
  // BITMAPINFO with its 256 colours.
  struct {
    BITMAPINFOHEADER header;
    std::array<RGBQUAD, 256> colours;
  } dib_{};
  std::array<std::uint8_t, kFrameBytes> shown_{};
  RECT picture_{};           // client coordinates
  POINT scaledFor_{-1, -1};  // the client size picture_ and scaled_ are for
  ScaledPicture scaled_;
  std::vector<std::uint8_t> frameBlock_;
};

}  // namespace newyear
