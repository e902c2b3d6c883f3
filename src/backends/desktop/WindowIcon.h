// The show's icon on its own window: the 64-pixel icon of the icon theme,
// built into the program, so that task bars and window switchers show it
// whether or not the icons are installed.
#pragma once

#include <SDL_video.h>

namespace newyear {

void SetShowWindowIcon(SDL_Window* window);

}  // namespace newyear
