/*
 * Adds the --year option and turns its text into a year, refusing bad text through the check
 * attached to the option.
 */
#include "cli/YearOption.h"

#include "cli/CommandLine.h"

#include "core/writing/Year.h"

namespace newyear {

std::string YearRefusal(std::string_view text) {
  return Translate("a year is four digits from 1000 to 9999 or 'next', not '%1%'", text);
}

// Text that names no year also falls back to kDefinedYear without a message, so check it first.
std::int32_t ChosenYear(std::string_view given, const CalendarDate& today) {
  if (given.empty()) return kDefinedYear;
  return YearNamed(given, today).value_or(kDefinedYear);
}

CLI::Option* AddYearOption(CLI::App& app, std::string& year) {
  return app
      .add_option("--year", year, Translate(kYearOptionHelp))
      // Translators: YYYY stands for the four digits; "next" is typed as it is.
      ->type_name(Translate("YYYY|next"))
      ->check(CLI::Validator(
          [](const std::string& text) {
            // CLI11 takes an empty result as acceptance and other text as the error.
            return text == kNextYearWord || ParseYear(text) ? std::string() : YearRefusal(text);
          },
          "", "Year"));
}

}  // namespace newyear
