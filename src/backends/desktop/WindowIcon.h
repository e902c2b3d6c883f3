// The show's icon on its own window, built into the program, so that task
// bars and window switchers show it whether or not the icons are installed:
// every size of the icon theme (16 to 256 pixels), so that each picks the
// one it draws at rather than scaling one.
#pragma once

#include <SDL_video.h>

namespace newyear {

void SetShowWindowIcon(SDL_Window* window);

}  // namespace newyear
