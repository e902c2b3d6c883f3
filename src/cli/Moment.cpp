/*
 * Checks the form of a time text for CLI11 and words the refusal of a moment, both in messages
 * passed through Translate.
 */
#include "cli/Moment.h"

#include "cli/Translate.h"

namespace newyear {

CLI::Validator MomentValidator() {
  return CLI::Validator(
      [](const std::string& text) {
        // CLI11 takes an empty string as acceptance and other text as the error; the parsed moment
        // is dropped.
        return ParseMoment(text) ? std::string()
                                 : Translate("'%1%' is no time: HH:MM, HH:MM:SS or YYYY-MM-DDTHH:MM[:SS]", text);
      },
      "", "Time");
}

std::string MomentRefusalLine(std::string_view option, std::string_view text, MomentRefusal why) {
  std::string named = std::string(option) + " " + std::string(text);  // "--at 00:00"
  switch (why) {
    case MomentRefusal::kNotAMoment:
      return Translate("%1%: a time is HH:MM or HH:MM:SS, or a date and time YYYY-MM-DDTHH:MM[:SS]", named);
    case MomentRefusal::kPassed: return Translate("%1%: that moment has passed", named);
    case MomentRefusal::kSkipped: return Translate("%1%: the local clock skips that time", named);
    case MomentRefusal::kTooFarAhead: return Translate("%1%: that is more than a year ahead", named);
    // No default label, so compilers can warn of an unhandled MomentRefusal; kNone yields just
    // "--at 00:00".
    case MomentRefusal::kNone: break;
  }
  return named;
}

}  // namespace newyear
