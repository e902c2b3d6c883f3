// The window title for X11 tools that read WM_NAME. SDL 2.26 stores the
// title there as Latin-1 text, which garbles a Cyrillic title for window
// lists and tools such as `xdotool search --name`; _NET_WM_NAME, which SDL
// sets correctly, is read by most window managers but not by all tools.
#pragma once

#include <SDL_video.h>

namespace newyear {

// On the X11 video driver, stores the UTF-8 title in WM_NAME as UTF8_STRING;
// elsewhere does nothing.
void SetX11WindowName(SDL_Window* window, const char* utf8Title);

}  // namespace newyear
