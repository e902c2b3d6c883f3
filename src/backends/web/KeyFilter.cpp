#include "backends/web/KeyFilter.h"

#include <algorithm>
#include <array>

namespace newyear {

namespace {

// The modifier keys of the DOM key values, with "OS", which older browsers
// report for the Windows and Super keys.
constexpr std::array<std::string_view, 15> kLoneModifiers = {
    "Alt",    "AltGraph", "CapsLock", "Control", "Fn",     "FnLock",     "Hyper", "Meta",
    "NumLock", "OS",      "ScrollLock", "Shift", "Super", "Symbol", "SymbolLock",
};

}  // namespace

bool KeyEndsShow(std::string_view key) {
  return std::find(kLoneModifiers.begin(), kLoneModifiers.end(), key) == kLoneModifiers.end();
}

}  // namespace newyear
