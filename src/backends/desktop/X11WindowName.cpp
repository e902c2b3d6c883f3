/*
 * Converts the title to an X text property and stores it through SDL's own X connection, leaving
 * the old name if the conversion fails.
 */
#include "backends/desktop/X11WindowName.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace newyear {

void SetX11WindowName(SDL_Window* window, const char* utf8Title) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the caller's SDL version filled in beforehand.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  char* list[] = {const_cast<char*>(utf8Title)};
  XTextProperty name{};
  if (Xutf8TextListToTextProperty(info.info.x11.display, list, 1, XUTF8StringStyle, &name) != Success) return;
  XSetWMName(info.info.x11.display, info.info.x11.window, &name);
  XFree(name.value);
  XFlush(info.info.x11.display);
}

}  // namespace newyear
