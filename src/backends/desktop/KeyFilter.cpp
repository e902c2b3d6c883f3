#include "backends/desktop/KeyFilter.h"

namespace newyear {

bool IsModifierOrLock(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

bool IsModifierOrLock(SDL_Keycode keycode) {
  switch (keycode) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

// A key is judged by what the keyboard layout makes of it (Caps Lock mapped
// to Escape counts, a key mapped to Ctrl does not); only a key the layout
// leaves without meaning is judged by its position.
bool CountsAsKeyPress(const SDL_Keysym& key) {
  if (key.sym != SDLK_UNKNOWN) return !IsModifierOrLock(key.sym);
  return !IsModifierOrLock(key.scancode);
}

}  // namespace newyear
