#include "backends/desktop/X11Desktop.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "backends/desktop/WindowRequest.h"
#include "cli/ConsoleText.h"
#include "cli/ProgramNames.h"
#include "cli/Translate.h"

namespace newyear {

namespace {

// Xlib calls its error handler for every failed request and by default ends
// the process; while asking about a window that may not exist, errors are
// only counted.
int errorsSeen = 0;
int CountError(Display*, XErrorEvent*) {
  ++errorsSeen;
  return 0;
}

// The window named by a window property of `window`, or 0.
Window WindowProperty(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  Window value = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &items, &left, &data) ==
          Success &&
      type == XA_WINDOW && format == 32 && items == 1 && data != nullptr) {
    value = *reinterpret_cast<const Window*>(data);  // Xlib hands 32-bit items back as longs
  }
  if (data != nullptr) XFree(data);
  return value;
}

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

[[noreturn]] void EndWith(const std::string& message) {
  PrintErrorLine(kShowProgram, message);
  _exit(1);  // nothing more may talk to the server
}

std::string DisplayName(Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  return name != nullptr ? name : "";
}

int OnLostConnection(Display* display) {
  EndWith(Translate("lost the connection to the display DISPLAY=%1%", DisplayName(display)));
}

int OnRefusedRequest(Display* display, XErrorEvent* error) {
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  EndWith(Translate("the display DISPLAY=%1% refused a request (%2%, request %3%.%4%)", DisplayName(display), text,
                    static_cast<int>(error->request_code), static_cast<int>(error->minor_code)));
}

}  // namespace

void EndOnLostDisplay() {
  std::signal(SIGPIPE, SIG_IGN);
  XSetIOErrorHandler(OnLostConnection);
  XSetErrorHandler(OnRefusedRequest);
}

void SetX11WindowName(SDL_Window* window, const char* utf8Title) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) return;
  char* list[] = {const_cast<char*>(utf8Title)};
  XTextProperty name{};
  if (Xutf8TextListToTextProperty(info.info.x11.display, list, 1, XUTF8StringStyle, &name) != Success) return;
  XSetWMName(info.info.x11.display, info.info.x11.window, &name);
  XFree(name.value);
  XFlush(info.info.x11.display);
}

// Xlib's error handler is one for the whole process: it reaches the watch
// that is running through here.
struct ForeignWindowErrors {
  static inline ForeignWindowWatch* watching = nullptr;
  static inline XErrorHandler before = nullptr;

  static int Note(Display* display, XErrorEvent* error) {
    if (watching != nullptr && error->resourceid == watching->window_ &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
      watching->gone_ = true;
      return 0;
    }
    return before != nullptr ? before(display, error) : 0;
  }
};

std::uint32_t X11RootWindow() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  const Window root = DefaultRootWindow(display);
  XCloseDisplay(display);
  return static_cast<std::uint32_t>(root);
}

bool X11WindowExists(std::uint32_t window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XSync(display, False);
  errorsSeen = 0;
  const XErrorHandler previous = XSetErrorHandler(CountError);
  XWindowAttributes attributes{};
  const Status status = XGetWindowAttributes(display, window, &attributes);
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return status != 0 && errorsSeen == 0;
}

bool WindowManagerRunning(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) return true;
  Display* display = info.info.x11.display;
  // A running manager names a window of its own on the root window, and
  // that window names itself; a manager that has gone leaves a stale name.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Window root = DefaultRootWindow(display);
  const Window named = WindowProperty(display, root, check);
  if (named == 0) return false;
  errorsSeen = 0;
  XSync(display, False);
  const XErrorHandler previous = XSetErrorHandler(CountError);
  const Window self = WindowProperty(display, named, check);
  XSync(display, False);
  XSetErrorHandler(previous);
  return errorsSeen == 0 && self == named;
}

ForeignWindowWatch::~ForeignWindowWatch() {
  if (ForeignWindowErrors::watching == this) ForeignWindowErrors::watching = nullptr;
}

void ForeignWindowWatch::Start(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) return;
  Display* display = info.info.x11.display;
  window_ = info.info.x11.window;
  gone_ = false;
  ForeignWindowErrors::watching = this;
  const XErrorHandler previous = XSetErrorHandler(ForeignWindowErrors::Note);
  if (previous != ForeignWindowErrors::Note) ForeignWindowErrors::before = previous;
  // Only this client's selection changes; what other clients (the
  // screensaver daemon) selected stays theirs.
  XWindowAttributes attributes{};
  long mask = 0;
  if (XGetWindowAttributes(display, window_, &attributes) != 0) mask = attributes.your_event_mask;
  XSelectInput(display, window_, mask | StructureNotifyMask | ExposureMask);
  XFlush(display);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void ForeignWindowWatch::See(const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11) return;
  const XEvent& event = message.msg.x11.event;
  if (event.type == DestroyNotify && event.xdestroywindow.window == window_) gone_ = true;
}

}  // namespace newyear
