/*
 * Maps each refusal of ReadCount to a CountError with a translated message; an accepted value is
 * returned as it came.
 */
#include "cli/DecimalCount.h"

#include <algorithm>
#include <string>

#include "cli/ConsoleText.h"
#include "cli/Translate.h"
#include "text/Count.h"

namespace newyear {

std::int64_t ParseCount(std::string_view text, std::int64_t min, std::int64_t max) {
  const CountReading count = ReadCount(text, min, max);
  switch (count.refusal) {
    case CountRefusal::kNone: return count.value;
    case CountRefusal::kEmpty:
      throw CountError(Translate("an empty value is not a whole number (decimal digits only)"));
    case CountRefusal::kNotDigits:
      throw CountError(Translate("'%1%' is not a whole number (decimal digits only)", EscapeControls(text)));
    // The message is built below the switch. For "000" the search finds nothing, so min picks
    // index 2 and a single "0" is shown.
    case CountRefusal::kOutOfRange: break;
  }
  // Shown without its leading zeros, and shortened when very long.
  std::string shown(text.substr(std::min(text.find_first_not_of('0'), text.size() - 1)));
  // 24 digits are shown whole; 25 become 20 and "...".
  if (shown.size() > 24) {
    shown.resize(20);
    shown += "...";
  }
  throw CountError(Translate("%1% is out of range (%2% to %3%)", shown, min, max));
}

}  // namespace newyear
