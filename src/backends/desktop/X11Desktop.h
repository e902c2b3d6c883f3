// What the window back end asks of X11 itself, where SDL does not help:
// finding and adopting a window it is given (a screensaver's, or the root
// window), knowing whether a window manager runs, since without one a
// fullscreen request to it goes unanswered, the title for tools that read
// WM_NAME, and a display that goes away.
#pragma once

#include <SDL_events.h>  // SDL_SysWMmsg, declared only: SDL_syswm.h brings in Xlib's macros
#include <SDL_video.h>

#include <cstdint>

namespace newyear {

// A display that goes away, or refuses a request, ends the program with
// status 1 and one line of its own, however early, instead of Xlib's several
// lines and a crash in whatever was talking to the server; a write to the
// server's closed socket is that error, not SIGPIPE. Called before SDL's
// video starts and again after (SDL sets handlers of its own on the way).
void EndOnLostDisplay();

// On the X11 video driver, stores the UTF-8 title in WM_NAME as UTF8_STRING
// (SDL 2.26 stores it as Latin-1, which garbles a Cyrillic title for window
// lists and `xdotool search --name`); elsewhere does nothing.
void SetX11WindowName(SDL_Window* window, const char* utf8Title);

// The root window of the default screen of $DISPLAY, or 0 when the display
// cannot be opened.
std::uint32_t X11RootWindow();

// Whether a window with this id exists on $DISPLAY (asked on a connection
// of its own, so that a wrong id is an answer, not a fatal X error).
bool X11WindowExists(std::uint32_t window);

// True when the window's X display has a window manager that follows the
// freedesktop window-manager hints; also true for drivers other than X11,
// whose compositor always manages windows.
bool WindowManagerRunning(SDL_Window* window);

// A window the show was given. SDL selects no events on a window it
// adopts, so this asks for its size changes, exposures and destruction;
// and an X error about the window (drawing into it just after it went) is
// noted instead of ending the process. One window at a time.
class ForeignWindowWatch {
 public:
  ForeignWindowWatch() = default;
  ~ForeignWindowWatch();
  ForeignWindowWatch(const ForeignWindowWatch&) = delete;
  ForeignWindowWatch& operator=(const ForeignWindowWatch&) = delete;

  // Starts watching the window SDL adopted.
  void Start(SDL_Window* window);
  // Looks at one of SDL's raw window-system events.
  void See(const SDL_SysWMmsg& message);
  // True once the window has been destroyed.
  bool Gone() const { return gone_; }

 private:
  friend struct ForeignWindowErrors;
  unsigned long window_ = 0;  // the X11 Window
  bool gone_ = false;
};

}  // namespace newyear
