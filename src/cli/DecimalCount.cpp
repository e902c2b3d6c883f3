#include "cli/DecimalCount.h"

#include <algorithm>
#include <string>

#include "cli/ConsoleText.h"
#include "cli/Translate.h"

namespace newyear {

std::int64_t ParseCount(std::string_view text, std::int64_t min, std::int64_t max) {
  if (text.empty()) throw CountError(Translate("an empty value is not a whole number (decimal digits only)"));
  std::int64_t value = 0;
  bool tooLarge = false;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      throw CountError(Translate("'%1%' is not a whole number (decimal digits only)", EscapeControls(text)));
    }
    const int digit = c - '0';
    if (!tooLarge && value > (max - digit) / 10) tooLarge = true;  // checked before it could overflow
    if (!tooLarge) value = value * 10 + digit;
  }
  if (tooLarge || value < min || value > max) {
    // Shown without its leading zeros, and shortened when very long.
    std::string shown(text.substr(std::min(text.find_first_not_of('0'), text.size() - 1)));
    if (shown.size() > 24) {
      shown.resize(20);
      shown += "...";
    }
    throw CountError(Translate("%1% is out of range (%2% to %3%)", shown, min, max));
  }
  return value;
}

}  // namespace newyear
