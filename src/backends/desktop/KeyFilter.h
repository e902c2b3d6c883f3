// Which key presses count as a key for the show. A modifier or lock key on
// its own does not: pressing Alt-Tab to switch windows, or Shift, leaves the
// show running. F11 and Alt+Enter switch fullscreen on and off; like a lone
// modifier they are window management, not a key for the show. Any other
// key, alone or with modifiers held, counts.
#pragma once

#include <SDL_keyboard.h>

namespace newyear {

enum class KeyRole {
  kShowKey,           // a key for the show: it ends the show
  kIgnored,           // a lone modifier or lock key
  kToggleFullscreen,  // F11, or Alt+Enter
};

bool IsModifierOrLock(SDL_Scancode scancode);
bool IsModifierOrLock(SDL_Keycode keycode);

KeyRole ClassifyKey(const SDL_Keysym& key);

// A key-down event for this key is a key press for the show; auto-repeat
// events count too, as the PC's typematic repeat did.
bool CountsAsKeyPress(const SDL_Keysym& key);

}  // namespace newyear
