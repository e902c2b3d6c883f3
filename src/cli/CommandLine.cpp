#include "cli/CommandLine.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/ConsoleText.h"
#include "cli/DecimalCount.h"

namespace newyear {

void AddVersionFlag(CLI::App& app, std::string_view program, std::string_view version) {
  app.set_version_flag("--version", std::string(program) + " " + std::string(version), "Print the version and exit");
}

namespace {

// The arguments as CLI11 takes them from a vector: last first. "--name=",
// with nothing after the '=', is the option with an empty value, as getopt
// reads it (CLI11 would call the value missing).
std::vector<std::string> ArgumentsLastFirst(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  bool options = true;
  for (int k = 1; k < argc; ++k) {
    const std::string argument = argv[k];
    if (argument == "--") options = false;
    if (options && argument.size() > 3 && argument.rfind("--", 0) == 0 && argument.find('=') == argument.size() - 1) {
      arguments.push_back(argument.substr(0, argument.size() - 1));
      arguments.emplace_back();
    } else {
      arguments.push_back(argument);
    }
  }
  std::reverse(arguments.begin(), arguments.end());
  return arguments;
}

// CLI11's words for an option given too often or without its value, in the
// programs' own.
std::string Refusal(const CLI::App& app, const CLI::ParseError& error) {
  std::string text = error.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) == nullptr) return text;
  const std::size_t colon = text.find(": ");
  if (colon == std::string::npos) return text;
  const std::string name = text.substr(0, colon);
  const std::string rest = text.substr(colon + 2);
  constexpr std::string_view kAtMost = "At Most 1 required but received ";
  if (rest.rfind(kAtMost, 0) == 0) {
    return name + ": given " + rest.substr(kAtMost.size()) + " times, but it takes one value";
  }
  if (rest.find(" required ") != std::string::npos && rest.size() > 8 && rest.substr(rest.size() - 8) == " missing") {
    const CLI::Option* option = app.get_option_no_throw(name);
    std::string type = option != nullptr ? option->get_type_name() : std::string();
    if (const std::size_t validators = type.find(':'); validators != std::string::npos) type.resize(validators);
    return name + ": its value is missing" + (type.empty() ? std::string() : " (" + type + ")");
  }
  return text;
}

}  // namespace

ParsedLine ParseArguments(CLI::App& app, int argc, const char* const* argv, std::string_view program) {
  ParsedLine line;
  try {
    std::vector<std::string> arguments = ArgumentsLastFirst(argc, argv);
    app.parse(arguments);
  } catch (const CLI::CallForHelp&) {
    line.output = app.help();
    return line;
  } catch (const CLI::CallForVersion& e) {
    line.output = std::string(e.what()) + "\n";
    return line;
  } catch (const CLI::ParseError& e) {
    line.status = kExitUsage;
    line.error = UsageLine(program, Refusal(app, e));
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
