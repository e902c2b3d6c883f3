#include "backends/desktop/SdlPlatform.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "backends/desktop/KeyFilter.h"
#include "backends/desktop/StopSignals.h"
#include "cli/Moment.h"
#include "machine/Letterbox.h"
#include "text/LocalClock.h"

namespace newyear {

namespace {

// A present that blocks longer than this is not waiting for a retrace: the
// display is hidden or its driver stalls, and the show's clock must go on.
constexpr std::int64_t kSlowPresentNs = 27'000'000;  // half a tick
constexpr int kSlowPresentsBeforeVsyncOff = 2;

bool WindowOutOfSight(SDL_Window* window) {
  return (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

#if defined(__SANITIZE_ADDRESS__)
// Leak reports name the library that allocated only while it is loaded
// (SanitizerDefaults.cpp suppresses those of SDL and Mesa), and Mesa unloads
// its driver with the last OpenGL window: in these builds every library
// loaded by now stays.
void KeepLibrariesLoaded() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        if (info->dlpi_name[0] != '\0') static_cast<std::vector<std::string>*>(found)->emplace_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const std::string& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void KeepLibrariesLoaded() {}
#endif

}  // namespace

int SdlPlatform::CentredOn(int display) {
  return static_cast<int>(SDL_WINDOWPOS_CENTERED_MASK | static_cast<unsigned>(display));
}

SdlPlatform::~SdlPlatform() {
  CloseWindow();
  if (videoStarted_) SDL_Quit();
  std::free(frameBlock_);
}

// --- clock -----------------------------------------------------------------

void SdlPlatform::IdleUntilTick(std::int32_t tick) {
  PumpEvents();
  const std::int64_t now = MonotonicNow();
  const std::int64_t deadline = clock_.WhenCountReaches(tick, now);
  if (deadline > now) SleepUntil(deadline);
}

std::int64_t SdlPlatform::NanosecondsToWallTime(std::int64_t seconds) const {
  const std::int64_t sinceStart = clock_.Started() ? MonotonicNow() - clock_.StartNs() : 0;
  return sinceStart + NanosecondsUntil(WallClockNow(), seconds);
}

// --- keyboard --------------------------------------------------------------

bool SdlPlatform::KeyWaiting() {
  PumpEvents();
  return endsWaiting_ > 0;
}

void SdlPlatform::ReadKey() {
  if (endsWaiting_ > 0) --endsWaiting_;
}

void SdlPlatform::PumpEvents() {
  if (stopSignal_ == 0) {
    stopSignal_ = StopSignalReceived();
    if (stopSignal_ != 0) ++endsWaiting_;
  }
  if (!videoStarted_) return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_KEYDOWN: HandleKey(event.key); break;
      case SDL_SYSWMEVENT: foreignWatch_.See(*event.syswm.msg); break;
      case SDL_QUIT:  // the window's close button, or the session ending
        ++endsWaiting_;
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            barsStale_ = true;
            // The cursor is hidden in fullscreen, also when the window manager changed it.
            if (request_.kind == WindowKind::kOwnWindow) SDL_ShowCursor(Fullscreen() ? SDL_DISABLE : SDL_ENABLE);
            Redraw();
            break;
          case SDL_WINDOWEVENT_EXPOSED: Redraw(); break;
          default: break;
        }
        break;
      default: break;
    }
  }
  if (!foreignGone_ && foreignWatch_.Gone()) {
    foreignGone_ = true;  // nothing left to draw into: like a closed window
    ++endsWaiting_;
  }
}

void SdlPlatform::HandleKey(const SDL_KeyboardEvent& key) {
  if (request_.kind != WindowKind::kOwnWindow) return;  // whoever gave the window ends the show
  switch (ClassifyKey(key.keysym)) {
    case KeyRole::kShowKey: ++endsWaiting_; break;
    case KeyRole::kToggleFullscreen:
      if (key.repeat == 0) SetFullscreen(!Fullscreen());
      break;
    case KeyRole::kIgnored: break;
  }
}

bool SdlPlatform::Fullscreen() const {
  return placedFullscreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Borderless fullscreen on the window's display. With no window manager to
// grant the request (a bare X server, as in a kiosk session) the window is
// placed over the display directly.
void SdlPlatform::SetFullscreen(bool on) {
  if (on == Fullscreen()) return;
  if (placedFullscreen_) {
    SDL_SetWindowSize(window_, placeBefore_.w, placeBefore_.h);
    SDL_SetWindowPosition(window_, placeBefore_.x, placeBefore_.y);
    placedFullscreen_ = false;
  } else if (on && !WindowManagerRunning(window_)) {
    SDL_Rect display{};
    const int index = displayChosen_ ? display_ : std::max(SDL_GetWindowDisplayIndex(window_), 0);
    if (SDL_GetDisplayBounds(index, &display) != 0) return;
    SDL_GetWindowPosition(window_, &placeBefore_.x, &placeBefore_.y);
    SDL_GetWindowSize(window_, &placeBefore_.w, &placeBefore_.h);
    SDL_SetWindowPosition(window_, display.x, display.y);
    SDL_SetWindowSize(window_, display.w, display.h);
    placedFullscreen_ = true;
  } else {
    // Desktop fullscreen fills the display the window is on: onto the chosen one first.
    if (on && displayChosen_ && SDL_GetWindowDisplayIndex(window_) != display_) {
      SDL_SetWindowPosition(window_, CentredOn(display_), CentredOn(display_));
    }
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  barsStale_ = true;
}

void SdlPlatform::CloseWindow() {
  if (window_ != nullptr) KeepLibrariesLoaded();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void SdlPlatform::LeaveGraphicsMode() {
  CloseWindow();
  if (videoStarted_) SDL_Quit();
  videoStarted_ = false;
}

void SdlPlatform::SetPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  palette_[index] = PaletteLevels{red, green, blue};
  coloursStale_ = true;  // the next picture uses it
}

void SdlPlatform::PresentFrame(const std::uint8_t* frame) {
  std::memcpy(shown_.data(), frame, kFrameBytes);
  Redraw();
}

void SdlPlatform::UpdateColours(const SDL_PixelFormat* format) {
  for (std::size_t k = 0; k < colours_.size(); ++k) {
    const Rgb colour = EightBitColour(palette_[k]);
    colours_[k] = SDL_MapRGB(format, colour.red, colour.green, colour.blue);
  }
  black_ = SDL_MapRGB(format, 0, 0, 0);
  coloursStale_ = false;
}

void SdlPlatform::Redraw() {
  if (window_ == nullptr || foreignGone_ || WindowOutOfSight(window_)) return;  // nothing to see: the clock goes on
  if (presentation_ == Presentation::kWindowSurface) {
    DrawToSurface();
  } else {
    DrawWithRenderer();
  }
}

void SdlPlatform::DrawToSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after a resize
  if (surface == nullptr || surface->format->BytesPerPixel != 4) return;
  const PixelSize size{surface->w, surface->h};
  // A surface SDL made anew holds none of the painting, also one of the old
  // one's size at the old one's address (freed and allocated again, as its
  // pixels may be): the surface painted here carries this platform as its mark.
  if (surface->userdata != this || size != scaler_.TargetSize()) {
    scaler_.Resize(size);
    barsStale_ = true;
    coloursStale_ = true;
  }
  // New bars or colours need the whole picture.
  const bool whole = barsStale_ || coloursStale_;
  if (coloursStale_) UpdateColours(surface->format);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const PixelBuffer target{static_cast<std::uint32_t*>(surface->pixels), surface->pitch / 4, size};
  if (whole) {
    scaler_.Paint(shown_.data(), colours_, black_, target, barsStale_);
  } else {
    scaler_.PaintChanges(shown_.data(), painted_.data(), colours_, target);
  }
  painted_ = shown_;
  surface->userdata = this;
  barsStale_ = false;
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window_);
}

void SdlPlatform::DrawWithRenderer() {
  if (coloursStale_) {
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
    if (format == nullptr) return;
    UpdateColours(format);
    SDL_FreeFormat(format);
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  for (int y = 0; y < kScreenHeight; ++y) {
    auto* out =
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
    const std::uint8_t* in = shown_.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) out[x] = colours_[in[x]];
  }
  SDL_UnlockTexture(texture_);

  PixelSize output;
  SDL_GetRendererOutputSize(renderer_, &output.w, &output.h);
  const PixelRect picture = LetterboxRect(output);
  const SDL_Rect destination{picture.x, picture.y, picture.w, picture.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &destination);

  const std::int64_t before = MonotonicNow();
  SDL_RenderPresent(renderer_);  // with vertical sync: flips at the next retrace
  if (vsync_) {
    slowPresents_ = MonotonicNow() - before > kSlowPresentNs ? slowPresents_ + 1 : 0;
    if (slowPresents_ >= kSlowPresentsBeforeVsyncOff && SDL_RenderSetVSync(renderer_, 0) == 0) vsync_ = false;
  }
}

// --- memory and console ----------------------------------------------------

std::uint8_t* SdlPlatform::AllocateFrameBlock(std::size_t bytes) {
  // Held until the process ends: freed only by the destructor, after the show.
  frameBlock_ = std::malloc(bytes);
  return static_cast<std::uint8_t*>(frameBlock_);
}

void SdlPlatform::WriteConsoleLine(std::string_view line) { std::cerr << line << '\n' << std::flush; }

}  // namespace newyear
