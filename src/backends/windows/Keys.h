// Which key presses end the show on Windows, by the Linux window's rules: a
// modifier or lock key on its own does not (Alt-Tab, Shift, Caps Lock leave
// the show running); F11 and Alt+Enter switch fullscreen; any other key,
// alone or with modifiers held, counts. The keys are Windows' virtual-key codes.
#pragma once

namespace newyear {

enum class WinKeyRole {
  kShowKey,
  kIgnored,
  kToggleFullscreen,
};

// `alt`: an Alt key is held; `ctrlOrWin`: a Ctrl or Windows key is held.
WinKeyRole ClassifyVirtualKey(unsigned virtualKey, bool alt, bool ctrlOrWin);

}  // namespace newyear
