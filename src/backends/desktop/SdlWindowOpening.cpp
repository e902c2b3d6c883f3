// Opening the window: the display and its video driver, the window's place,
// and the way of drawing it (an OpenGL renderer where a GPU draws, else the
// window surface), or adopting a window the show was given.
#include "backends/desktop/SdlPlatform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backends/desktop/GpuProbe.h"
#include "backends/desktop/WindowIcon.h"
#include "cli/ProgramNames.h"
#include "cli/StandardStreams.h"
#include "cli/Translate.h"

namespace newyear {

namespace {

constexpr const char* kWindowTitle = "С новым годом";
constexpr unsigned kGlRendererName = 0x1F01;  // GL_RENDERER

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

std::string HexWindowId(std::uint32_t window) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(window));
  return text;
}

}  // namespace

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
  EndOnLostDisplay();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::string where;
    if (EnvironmentSet("DISPLAY")) where += " DISPLAY=" + EnvironmentValue("DISPLAY");
    if (EnvironmentSet("WAYLAND_DISPLAY")) where += " WAYLAND_DISPLAY=" + EnvironmentValue("WAYLAND_DISPLAY");
    throw DisplayUnavailable(
        Translate("cannot open the window: cannot connect to the display%1% (%2%)", where, SDL_GetError()));
  }
  videoStarted_ = true;
  EndOnLostDisplay();  // over the handlers SDL set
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
    // A library may end the process while the window opens (Xlib asserts
    // when a reply cannot be allocated under a memory limit): one line and
    // status 1 then too, after whatever it said.
    if (!openingFaults_) {
      openingFaults_ =
          std::make_unique<FaultLine>(kShowProgram, ForTranslation("cannot open the window: a library gave up (%1%)"));
    }
    if (!videoStarted_) StartVideo();
    palette_.fill(PaletteLevels{});  // the mode switch loads a palette whose entry 0 is black
    coloursStale_ = true;
    shown_.fill(0);
    OpenWindow();
    openingFaults_.reset();
  }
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
    const ScreenRect placed = PlaceWindow(*request_.geometry, ScreenRect{bounds.x, bounds.y, bounds.w, bounds.h},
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
  window_ = SDL_CreateWindowFrom(
      reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id)));  // NOLINT(performance-no-int-to-ptr)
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
  texture_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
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

}  // namespace newyear
