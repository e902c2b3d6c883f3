#include "cli/YearOption.h"

#include "cli/CommandLine.h"

#include "core/writing/Year.h"

namespace newyear {

std::string YearRefusal(std::string_view text) {
  return "a year is four digits from 1000 to 9999, not '" + std::string(text) + "'";
}

CLI::Option* AddYearOption(CLI::App& app, std::string& year) {
  return app.add_option("--year", year, kYearOptionHelp)
      ->type_name("YYYY")
      ->check(CLI::Validator(
          [](const std::string& text) { return ParseYear(text) ? std::string() : YearRefusal(text); }, "", "Year"));
}

}  // namespace newyear
