#include "cli/CommandLine.h"

#include "cli/ConsoleText.h"
#include "cli/DecimalCount.h"

namespace newyear {

void AddVersionFlag(CLI::App& app, std::string_view program, std::string_view version) {
  app.set_version_flag("--version", std::string(program) + " " + std::string(version), "Print the version and exit");
}

ParsedLine ParseArguments(CLI::App& app, int argc, const char* const* argv, std::string_view program) {
  ParsedLine line;
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    line.output = app.help();
    return line;
  } catch (const CLI::CallForVersion& e) {
    line.output = std::string(e.what()) + "\n";
    return line;
  } catch (const CLI::ParseError& e) {
    line.status = kExitUsage;
    line.error = UsageLine(program, e.what());
    return line;
  }
  line.run = true;
  return line;
}

std::string UsageLine(std::string_view program, std::string_view message) {
  return std::string(program) + ": " + EscapeControls(std::string(message) + " (see --help)");
}

CLI::Validator CountValidator(std::int64_t min, std::int64_t max) {
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        try {
          text = std::to_string(ParseCount(text, min, max));
          return "";
        } catch (const CountError& e) {
          return e.what();
        }
      },
      "COUNT in [" + std::to_string(min) + " - " + std::to_string(max) + "]", "count");
}

}  // namespace newyear
