// Which key-down events end the show: every key but a lone modifier or lock
// key, and F11 and Alt+Enter, which switch fullscreen.
#include <gtest/gtest.h>

#include "backends/desktop/KeyFilter.h"

namespace newyear {
namespace {

// One row of the first table: the two parts of a key event that decide whether it counts, and the
// answer expected of CountsAsKeyPress.
struct KeyCase {
  const char* name;
  // The key's place on the keyboard. It settles the answer where sym is SDLK_UNKNOWN: left Shift's
  // place is then ignored, the B key's place still counts.
  SDL_Scancode scancode;
  SDL_Keycode sym;
  bool counts;
};

// Value-initialising leaves mod at KMOD_NONE, so each row is judged by scancode and sym alone.
SDL_Keysym Key(const KeyCase& c) {
  SDL_Keysym key{};
  key.scancode = c.scancode;
  key.sym = c.sym;
  return key;
}

// A key that neither place nor meaning identifies still counts. The rows where place and meaning
// disagree go both ways: a lock key turned into Escape counts, a letter key turned into Shift does
// not.
TEST(SdlKeyFilter, EveryKeyButALoneModifierOrLockCounts) {
  // clang-format off
  const KeyCase cases[] = {
      // Ordinary keys.
      {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, true},
      {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true},
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, true},
      {"A", SDL_SCANCODE_A, SDLK_a, true},
      {"Cyrillic letter on the A key", SDL_SCANCODE_F, static_cast<SDL_Keycode>(0x430), true},
      {"F1", SDL_SCANCODE_F1, SDLK_F1, true},
      {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, true},
      {"Menu", SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, true},
      {"Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, true},
      {"keypad 5", SDL_SCANCODE_KP_5, SDLK_KP_5, true},
      {"a key SDL does not know", SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, true},
      // Lone modifiers and locks.
      {"left Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false},
      {"right Shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, false},
      {"left Ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, false},
      {"right Ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, false},
      {"left Alt", SDL_SCANCODE_LALT, SDLK_LALT, false},
      {"right Alt", SDL_SCANCODE_RALT, SDLK_RALT, false},
      {"AltGr", SDL_SCANCODE_RALT, SDLK_MODE, false},
      {"left Super", SDL_SCANCODE_LGUI, SDLK_LGUI, false},
      {"right Super", SDL_SCANCODE_RGUI, SDLK_RGUI, false},
      {"Caps Lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, false},
      {"Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, false},
      {"Scroll Lock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, false},
      // The layout's meaning decides, not the key's place.
      {"Caps Lock mapped to Escape", SDL_SCANCODE_CAPSLOCK, SDLK_ESCAPE, true},
      {"Caps Lock mapped to Ctrl", SDL_SCANCODE_CAPSLOCK, SDLK_LCTRL, false},
      {"Super mapped to a letter", SDL_SCANCODE_LGUI, SDLK_z, true},
      {"a letter key mapped to Shift", SDL_SCANCODE_Q, SDLK_LSHIFT, false},
      {"a modifier key with no meaning in the layout", SDL_SCANCODE_LSHIFT, SDLK_UNKNOWN, false},
      {"a letter key with no meaning in the layout", SDL_SCANCODE_B, SDLK_UNKNOWN, true},
  };
  // clang-format on
  for (const KeyCase& c : cases) EXPECT_EQ(CountsAsKeyPress(Key(c)), c.counts) << c.name;
}

// Enter switches fullscreen with either Alt held, and Shift or Caps Lock does not spoil that; Ctrl
// or Super held as well makes it a plain key again. F11 needs no modifier, and its neighbours F10
// and F12 are there to show that they stay ordinary keys.
TEST(SdlKeyFilter, F11AndAltEnterSwitchFullscreenAndDoNotEndTheShow) {
  struct RoleCase {
    const char* name;
    SDL_Keycode sym;
    // The modifiers held, as a bit mask: KMOD_LALT | KMOD_LSHIFT has both bits set, so comparing
    // the whole value with one Alt bit would miss that row.
    Uint16 mod;
    KeyRole role;
  };
  // clang-format off
  const RoleCase cases[] = {
      {"F11", SDLK_F11, KMOD_NONE, KeyRole::kToggleFullscreen},
      {"Shift+F11", SDLK_F11, KMOD_LSHIFT, KeyRole::kToggleFullscreen},
      {"F11 with Num Lock on", SDLK_F11, KMOD_NUM, KeyRole::kToggleFullscreen},
      {"left Alt+Enter", SDLK_RETURN, KMOD_LALT, KeyRole::kToggleFullscreen},
      {"right Alt+Enter", SDLK_RETURN, KMOD_RALT, KeyRole::kToggleFullscreen},
      {"Alt+keypad Enter", SDLK_KP_ENTER, KMOD_LALT, KeyRole::kToggleFullscreen},
      {"Shift+Alt+Enter", SDLK_RETURN, KMOD_LALT | KMOD_LSHIFT, KeyRole::kToggleFullscreen},
      {"Alt+Enter with Caps Lock on", SDLK_RETURN, KMOD_LALT | KMOD_CAPS, KeyRole::kToggleFullscreen},
      {"Enter", SDLK_RETURN, KMOD_NONE, KeyRole::kShowKey},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, KeyRole::kShowKey},
      {"Ctrl+Enter", SDLK_RETURN, KMOD_LCTRL, KeyRole::kShowKey},
      {"Ctrl+Alt+Enter", SDLK_RETURN, KMOD_LCTRL | KMOD_LALT, KeyRole::kShowKey},
      {"Super+Alt+Enter", SDLK_RETURN, KMOD_LGUI | KMOD_LALT, KeyRole::kShowKey},
      {"Alt+Space", SDLK_SPACE, KMOD_LALT, KeyRole::kShowKey},
      {"F10", SDLK_F10, KMOD_NONE, KeyRole::kShowKey},
      {"F12", SDLK_F12, KMOD_NONE, KeyRole::kShowKey},
      {"Escape", SDLK_ESCAPE, KMOD_NONE, KeyRole::kShowKey},
      {"Alt alone", SDLK_LALT, KMOD_LALT, KeyRole::kIgnored},
      {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, KeyRole::kIgnored},
  };
  // clang-format on
  for (const RoleCase& c : cases) {
    SDL_Keysym key{};
    // The table gives the meaning alone; the place is looked up from it in SDL's current keymap,
    // so that the two agree as in an ordinary press.
    key.scancode = SDL_GetScancodeFromKey(c.sym);
    key.sym = c.sym;
    key.mod = c.mod;
    EXPECT_EQ(ClassifyKey(key), c.role) << c.name;
    // Ties the two functions together: kToggleFullscreen and kIgnored both expect false here, so
    // Alt+Enter, like a lone Shift, does not count.
    EXPECT_EQ(CountsAsKeyPress(key), c.role == KeyRole::kShowKey) << c.name;
  }
}

}  // namespace
}  // namespace newyear
