#include "backends/desktop/SdlPlatform.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "backends/desktop/DisplayLoss.h"
#include "backends/desktop/GpuProbe.h"
#include "backends/desktop/HeldMessages.h"
#include "backends/desktop/StartupGuard.h"
#include "backends/desktop/KeyFilter.h"
#include "backends/desktop/Letterbox.h"
#include "backends/desktop/StopSignals.h"
#include "backends/desktop/WindowIcon.h"
#include "backends/desktop/X11WindowName.h"
#include "cli/Translate.h"
#include "text/LocalClock.h"

namespace newyear {

namespace {

constexpr const char* kWindowTitle = "С новым годом";
constexpr const char* kProgram = "newyear-show";
constexpr unsigned kGlRendererName = 0x1F01;  // GL_RENDERER
// A present that blocks longer than this is not waiting for a retrace: the
// display is hidden or its driver stalls, and the show's clock must go on.
constexpr std::int64_t kSlowPresentNs = 27'000'000;  // half a tick
constexpr int kSlowPresentsBeforeVsyncOff = 2;

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The GL_RENDERER string of the renderer's current OpenGL context, or "".
std::string GlRendererName() {
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return "";
  const unsigned char* name = getString(kGlRendererName);
  return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

// Hidden until the way of drawing is settled, so that no trial window flashes up.
SDL_Window* CreateWindow(const SDL_Rect& place, Uint32 extraFlags) {
  return SDL_CreateWindow(kWindowTitle, place.x, place.y, place.w, place.h,
                          SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | extraFlags);
}

// SDL's place "centred on display n" (SDL_WINDOWPOS_CENTERED is display 0's).
int CentredOn(int display) {
  return static_cast<int>(SDL_WINDOWPOS_CENTERED_MASK | static_cast<unsigned>(display));
}

// The displays SDL lists, by index.
std::vector<ScreenRect> ListDisplays() {
  std::vector<ScreenRect> displays;
  const int count = SDL_GetNumVideoDisplays();
  for (int k = 0; k < count; ++k) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(k, &bounds) != 0) bounds = SDL_Rect{};
    displays.push_back(ScreenRect{bounds.x, bounds.y, bounds.w, bounds.h});
  }
  return displays;
}

bool WindowOutOfSight(SDL_Window* window) {
  return (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

std::string HexWindowId(std::uint32_t window) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(window));
  return text;
}

}  // namespace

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
      case SDL_KEYDOWN:
        HandleKey(event.key);
        break;
      case SDL_SYSWMEVENT:
        foreignWatch_.See(*event.syswm.msg);
        break;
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
          case SDL_WINDOWEVENT_EXPOSED:
            Redraw();
            break;
          default:
            break;
        }
        break;
      default:
        break;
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
    case KeyRole::kShowKey:
      ++endsWaiting_;
      break;
    case KeyRole::kToggleFullscreen:
      if (key.repeat == 0) SetFullscreen(!Fullscreen());
      break;
    case KeyRole::kIgnored:
      break;
  }
}

// --- display ---------------------------------------------------------------

void SdlPlatform::StartVideo() {
  // SIGINT and SIGTERM are ours (StopSignals), not turned into SDL_QUIT.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Without a display SDL 2.26 quietly falls back to its invisible offscreen
  // driver. Unless the user has picked a driver, offer only those that show
  // a window, and only where their display is named.
  const bool driverChosen = EnvironmentSet("SDL_VIDEODRIVER");
  if (request_.kind != WindowKind::kOwnWindow) {
    // A window given by its X11 id can only be reached through X11.
    if (!EnvironmentSet("DISPLAY")) {
      throw DisplayUnavailable(Translate("cannot draw into the window: no X display (DISPLAY is not set)"));
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  } else if (!driverChosen) {
    std::string drivers;
    if (EnvironmentSet("DISPLAY")) drivers = "x11";
    if (EnvironmentSet("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty()) {
      throw DisplayUnavailable(
          Translate("cannot open the window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"));
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  EndOnLostDisplay(kProgram);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::string where;
    if (EnvironmentSet("DISPLAY")) where += " DISPLAY=" + EnvironmentValue("DISPLAY");
    if (EnvironmentSet("WAYLAND_DISPLAY")) where += " WAYLAND_DISPLAY=" + EnvironmentValue("WAYLAND_DISPLAY");
    throw DisplayUnavailable(
        Translate("cannot open the window: cannot connect to the display%1% (%2%)", where, SDL_GetError()));
  }
  videoStarted_ = true;
  EndOnLostDisplay(kProgram);  // over the handlers SDL set
  const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if (request_.kind != WindowKind::kOwnWindow && driver != "x11") {
    throw DisplayUnavailable(
        Translate("cannot draw into the window: SDL chose the video driver '%1%', not x11", driver));
  }
  if (!driverChosen && driver != "x11" && driver != "wayland") {
    throw DisplayUnavailable(
        Translate("cannot open the window: no display (SDL chose the video driver '%1%')", driver));
  }
  SDL_StopTextInput();  // key presses only, no text or input-method events
}

void SdlPlatform::EnterGraphicsMode() {
  {
    HeldMessages held(kProgram);
    try {
      if (!videoStarted_) StartVideo();
      palette_.fill(PaletteLevels{});  // the mode switch loads a palette whose entry 0 is black
      coloursStale_ = true;
      shown_.fill(0);
      OpenWindow();
    } catch (const DisplayUnavailable& e) {
      throw DisplayUnavailable(WindowFailure(e.what()));
    }
  }
  StartupGuard::ReleaseSignals();
  Redraw();
  clock_.Start(MonotonicNow());
}

// The display the window opens on and its place there: fitted to the
// display's work area, or where --geometry asks.
SDL_Rect SdlPlatform::ChooseWindowPlace() {
  int display = 0;
  if (request_.display) {
    const DisplayChoice choice = ChooseDisplay(*request_.display, ListDisplays());
    if (!choice.index) throw WindowRequestRefused(choice.refusal);
    display = *choice.index;
  }
  displayChosen_ = request_.display.has_value();
  display_ = display;
  SDL_Rect usable{};
  PixelSize area;
  if (SDL_GetDisplayUsableBounds(display, &usable) == 0) area = PixelSize{usable.w, usable.h};
  const PixelSize fitting = InitialWindowSize(area);
  SDL_Rect size{CentredOn(display), CentredOn(display), fitting.w, fitting.h};
  if (request_.geometry) {
    SDL_Rect bounds{};
    SDL_GetDisplayBounds(display, &bounds);
    const ScreenRect placed =
        PlaceWindow(*request_.geometry, ScreenRect{bounds.x, bounds.y, bounds.w, bounds.h},
                    ScreenRect{0, 0, fitting.w, fitting.h});
    size = SDL_Rect{request_.geometry->x ? placed.x : size.x, request_.geometry->y ? placed.y : size.y, placed.w,
                    placed.h};
  }
  return size;
}

void SdlPlatform::OpenWindow() {
  // The window surface as a plain shared-memory image, not through a renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (request_.kind != WindowKind::kOwnWindow) {
    AdoptWindow();
    return;
  }
  const SDL_Rect size = ChooseWindowPlace();

  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");

  bool ready = false;
  if (EnvironmentSet("SDL_RENDER_DRIVER")) {
    // The user has picked SDL's renderer: use it as it is.
    window_ = CreateWindow(size, 0);
    ready = window_ != nullptr && TryRenderer(SDL_RENDERER_PRESENTVSYNC);
  } else {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver != nullptr && std::strcmp(driver, "x11") == 0;
    const bool gpu = GpuMayDraw(LookForGpu(x11 ? EnvironmentValue("DISPLAY") : ""));
    ready = (gpu && TryHardwareRenderer(size)) || TryWindowSurface(size);
    if (!ready) {
      window_ = CreateWindow(size, 0);
      ready = window_ != nullptr && TryRenderer(gpu ? SDL_RENDERER_PRESENTVSYNC : SDL_RENDERER_SOFTWARE);
    }
  }
  if (!ready) {
    const std::string reason = SDL_GetError();
    CloseWindow();
    throw DisplayUnavailable(Translate("cannot open the window: %1%", reason));
  }
  SetX11WindowName(window_, kWindowTitle);
  SetShowWindowIcon(window_);
  if (request_.fullscreen) SetFullscreen(true);
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
}

// The root window or a screensaver's window: drawn through the window
// surface, at whatever size the window has; never shown, raised or renamed,
// since it is not ours.
void SdlPlatform::AdoptWindow() {
  const bool root = request_.kind == WindowKind::kRootWindow;
  const std::uint32_t id = root ? X11RootWindow() : request_.foreignWindow;
  // Translators: these fill in the %1% of "cannot draw into %1%: ...".
  const std::string name = root ? Translate("the root window") : Translate("window %1%", HexWindowId(id));
  if (id == 0 || !X11WindowExists(id)) {
    throw DisplayUnavailable(
        Translate("cannot draw into %1%: there is no such window on DISPLAY=%2%", name, EnvironmentValue("DISPLAY")));
  }
  // SDL takes the X11 id in the place of a pointer.
  window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id)));  // NOLINT(performance-no-int-to-ptr)
  if (window_ == nullptr) throw DisplayUnavailable(Translate("cannot draw into %1%: %2%", name, SDL_GetError()));
  foreignWatch_.Start(window_);
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->format->BytesPerPixel != 4) {
    const std::string reason = surface == nullptr ? SDL_GetError() : Translate("its pixels are not 32-bit");
    CloseWindow();
    throw DisplayUnavailable(Translate("cannot draw into %1%: %2%", name, reason));
  }
  presentation_ = Presentation::kWindowSurface;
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

// Keeps an OpenGL renderer only when a GPU draws it.
bool SdlPlatform::TryHardwareRenderer(const SDL_Rect& size) {
  window_ = CreateWindow(size, SDL_WINDOW_OPENGL);
  if (window_ == nullptr) return false;
  if (TryRenderer(SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    const std::string name = info.name != nullptr ? info.name : "";
    const bool openGl = name.rfind("opengl", 0) == 0;  // "opengl", "opengles2"
    if (openGl && (info.flags & SDL_RENDERER_ACCELERATED) != 0 && !IsSoftwareRasterizer(GlRendererName())) {
      return true;
    }
  }
  CloseWindow();  // a fresh window without OpenGL for the window surface
  return false;
}

bool SdlPlatform::TryWindowSurface(const SDL_Rect& size) {
  window_ = CreateWindow(size, 0);
  if (window_ == nullptr) return false;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface != nullptr && surface->format->BytesPerPixel == 4) {
    presentation_ = Presentation::kWindowSurface;
    return true;
  }
  CloseWindow();
  return false;
}

bool SdlPlatform::TryRenderer(Uint32 flags) {
  renderer_ = SDL_CreateRenderer(window_, -1, flags);
  if (renderer_ == nullptr) return false;
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                               kScreenHeight);
  if (texture_ == nullptr) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  slowPresents_ = 0;
  presentation_ = Presentation::kRenderer;
  coloursStale_ = true;
  return true;
}

void SdlPlatform::CloseWindow() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  surface_ = nullptr;
  paintedPixels_ = nullptr;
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
  if (surface != surface_ || size != scaler_.TargetSize()) {
    surface_ = surface;
    scaler_.Resize(size);
    barsStale_ = true;
    coloursStale_ = true;
  }
  // New bars or colours need the whole picture; so do pixels that are not
  // the ones painted before.
  bool whole = barsStale_ || coloursStale_;
  if (coloursStale_) UpdateColours(surface->format);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  whole = whole || surface->pixels != paintedPixels_;
  const PixelBuffer target{static_cast<std::uint32_t*>(surface->pixels), surface->pitch / 4, size};
  if (whole) {
    scaler_.Paint(shown_.data(), colours_, black_, target, barsStale_);
  } else {
    scaler_.PaintChanges(shown_.data(), painted_.data(), colours_, target);
  }
  painted_ = shown_;
  paintedPixels_ = surface->pixels;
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
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * pitch);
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
