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
    case SDL_SCANCODE_SCROLLLOCK: return true;
    default: return false;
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
    case SDLK_SCROLLLOCK: return true;
    default: return false;
  }
}

// A key is judged by what the keyboard layout makes of it (Caps Lock mapped
// to Escape counts, a key mapped to Ctrl does not); only a key the layout
// leaves without meaning is judged by its position.
KeyRole ClassifyKey(const SDL_Keysym& key) {
  const bool alt = (key.mod & KMOD_ALT) != 0;
  const bool ctrlOrSuper = (key.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
  if (key.sym == SDLK_F11) return KeyRole::kToggleFullscreen;
  if ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && alt && !ctrlOrSuper) return KeyRole::kToggleFullscreen;
  const bool modifier = key.sym != SDLK_UNKNOWN ? IsModifierOrLock(key.sym) : IsModifierOrLock(key.scancode);
  return modifier ? KeyRole::kIgnored : KeyRole::kShowKey;
}

bool CountsAsKeyPress(const SDL_Keysym& key) { return ClassifyKey(key) == KeyRole::kShowKey; }

}  // namespace newyear
