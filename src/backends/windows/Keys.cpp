#include "backends/windows/Keys.h"

namespace newyear {

namespace {

// The virtual-key codes of winuser.h, spelled out so that the rule builds
// and is tested anywhere.
constexpr unsigned kVkReturn = 0x0D;
constexpr unsigned kVkShift = 0x10;
constexpr unsigned kVkControl = 0x11;
constexpr unsigned kVkMenu = 0x12;  // Alt
constexpr unsigned kVkCapital = 0x14;
constexpr unsigned kVkLeftWin = 0x5B;
constexpr unsigned kVkRightWin = 0x5C;
constexpr unsigned kVkF11 = 0x7A;
constexpr unsigned kVkNumLock = 0x90;
constexpr unsigned kVkScroll = 0x91;
constexpr unsigned kVkLeftShift = 0xA0;  // ..0xA5: left and right Shift, Ctrl, Alt
constexpr unsigned kVkRightMenu = 0xA5;

bool IsModifierOrLock(unsigned key) {
  switch (key) {
    case kVkShift:
    case kVkControl:
    case kVkMenu:
    case kVkCapital:
    case kVkLeftWin:
    case kVkRightWin:
    case kVkNumLock:
    case kVkScroll: return true;
    default: return key >= kVkLeftShift && key <= kVkRightMenu;
  }
}

}  // namespace

WinKeyRole ClassifyVirtualKey(unsigned virtualKey, bool alt, bool ctrlOrWin) {
  if (virtualKey == kVkF11) return WinKeyRole::kToggleFullscreen;
  if (virtualKey == kVkReturn && alt && !ctrlOrWin) return WinKeyRole::kToggleFullscreen;
  return IsModifierOrLock(virtualKey) ? WinKeyRole::kIgnored : WinKeyRole::kShowKey;
}

}  // namespace newyear
