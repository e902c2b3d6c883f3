// Which key presses count as a key for the show. A modifier or lock key on
// its own does not: pressing Alt-Tab to switch windows, or Shift, leaves the
// show running; any other key, alone or with modifiers held, counts.
#pragma once

#include <SDL_keyboard.h>

namespace newyear {

bool IsModifierOrLock(SDL_Scancode scancode);
bool IsModifierOrLock(SDL_Keycode keycode);

// A key-down event for this key is a key press for the show; auto-repeat
// events count too, as the PC's typematic repeat did.
bool CountsAsKeyPress(const SDL_Keysym& key);

}  // namespace newyear
