#include "cli/CommandLine.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "cli/ConsoleText.h"
#include "cli/DecimalCount.h"
#include "cli/Translate.h"

namespace newyear {

namespace {

// The words CLI11 writes into a help text itself.
constexpr const char* kHelpLabels[] = {
    ForTranslation("Usage"),      ForTranslation("OPTIONS"), ForTranslation("REQUIRED"),
    ForTranslation("Excludes"),   ForTranslation("Needs"),   ForTranslation("Env"),
    ForTranslation("Positionals"), ForTranslation("SUBCOMMAND"), ForTranslation("SUBCOMMANDS"),
};

// CLI11's help with its own words translated, and the option column padded
// by characters, so that translated names keep the descriptions in line.
class TranslatedFormatter : public CLI::Formatter {
 public:
  TranslatedFormatter() {
    for (const char* key : kHelpLabels) label(key, Translate(key));
  }

  std::string make_option(const CLI::Option* opt, bool is_positional) const override {
    std::string out = "  " + make_option_name(opt, is_positional) + make_option_opts(opt);
    const std::string description = make_option_desc(opt);
    const std::size_t width = get_column_width();
    const std::size_t shown = CharacterCount(out);
    if (shown < width) {
      out.append(width - shown, ' ');
    } else if (!description.empty()) {
      out += '\n';
      out.append(width, ' ');
    }
    for (const char c : description) {
      out += c;
      if (c == '\n') out.append(width, ' ');
    }
    out += '\n';
    return out;
  }
};

// CLI11's refusals, recognised by their kind and wording, said again in our
// words: each pattern's groups are the message's %1%, %2%...
struct Wording {
  bool (*isKind)(const CLI::ParseError&);
  const char* pattern;
  const char* message;
};

template <typename Kind>
bool IsKind(const CLI::ParseError& error) {
  return dynamic_cast<const Kind*>(&error) != nullptr;
}

const Wording kWordings[] = {
    {IsKind<CLI::ExtrasError>, "The following argument was not expected: (.*)",
     ForTranslation("unexpected argument: %1%")},
    {IsKind<CLI::ExtrasError>, "The following arguments were not expected: (.*)",
     ForTranslation("unexpected arguments: %1%")},
    {IsKind<CLI::ArgumentMismatch>, "(\\S+): At Most 1 required but received (\\d+)",
     ForTranslation("%1%: given %2% times, but it takes one value")},
    {IsKind<CLI::ArgumentMismatch>, "(\\S+): At Most (\\d+) required but received (\\d+)",
     ForTranslation("%1% takes at most %2% values, not %3%")},
    {IsKind<CLI::ArgumentMismatch>, "(\\S+): At least (\\d+) required but received (\\d+)",
     ForTranslation("%1% takes at least %2% values, not %3%")},
    {IsKind<CLI::ArgumentMismatch>, "(\\S+) was given a disallowed flag override",
     ForTranslation("%1% takes no value")},
    {IsKind<CLI::ExcludesError>, "(\\S+) excludes (\\S+)", ForTranslation("%1% excludes %2%")},
    {IsKind<CLI::RequiresError>, "(\\S+) requires (\\S+)", ForTranslation("%1% requires %2%")},
    {IsKind<CLI::RequiredError>, "(\\S+) is required", ForTranslation("%1% is required")},
    {IsKind<CLI::ConversionError>, "Could not convert: (\\S+) = (.*)", ForTranslation("%1%: cannot read '%2%'")},
    {IsKind<CLI::ConversionError>, "The value (.*) is not an allowed value for (\\S+)",
     ForTranslation("%2%: '%1%' is not allowed")},
    {IsKind<CLI::ConversionError>, "(\\S+): too many inputs for a flag", ForTranslation("%1% takes no value")},
    {IsKind<CLI::ConversionError>, "(\\S+): Should be true/false or a number",
     ForTranslation("%1%: the value must be true, false or a number")},
};

// An option without its value: named with its type, without the
// validators' descriptions CLI11 appends to it.
std::optional<std::string> MissingValue(const CLI::App& app, const CLI::ParseError& error) {
  static const std::regex kMissing("(\\S+): \\d+ required .* missing");
  const std::string said = error.what();
  std::smatch match;
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) == nullptr || !std::regex_match(said, match, kMissing)) {
    return std::nullopt;
  }
  const std::string name = match.str(1);
  const CLI::Option* option = app.get_option_no_throw(name);
  std::string type = option != nullptr ? option->get_type_name() : std::string();
  if (const std::size_t validators = type.find(':'); validators != std::string::npos) type.resize(validators);
  return type.empty() ? Translate("%1%: its value is missing", name)
                      : Translate("%1%: its value is missing (%2%)", name, type);
}

// The refusal in our words; a refusal of a check of ours (a validator, a
// callback) is ours already, and one of an unknown wording stays CLI11's.
std::string RefusalText(const CLI::App& app, const CLI::ParseError& error) {
  if (std::optional<std::string> missing = MissingValue(app, error)) return *missing;
  std::string said = error.what();
  for (const Wording& wording : kWordings) {
    std::smatch match;
    if (!wording.isKind(error) || !std::regex_match(said, match, std::regex(wording.pattern))) continue;
    boost::format format(Translate(wording.message));
    format.exceptions(boost::io::no_error_bits);
    for (std::size_t k = 1; k < match.size(); ++k) format % match.str(k);
    return format.str();
  }
  return said;
}

// The help's parts that CLI11 names itself: its group, the help flag.
void TranslateHelp(CLI::App& app) {
  app.formatter(std::make_shared<TranslatedFormatter>());
  if (CLI::Option* help = app.get_help_ptr()) help->description(Translate("Print this help message and exit"));
  const std::string options = Translate("Options");
  for (CLI::Option* option : app.get_options()) {
    if (option->get_group() == "Options") option->group(options);
  }
}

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

}  // namespace

void AddVersionFlag(CLI::App& app, std::string_view program, std::string_view version) {
  app.set_version_flag("--version", std::string(program) + " " + std::string(version),
                       Translate("Print the version and exit"));
}

ParsedLine ParseArguments(CLI::App& app, int argc, const char* const* argv, std::string_view program) {
  ParsedLine line;
  TranslateHelp(app);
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
    line.error = UsageLine(program, RefusalText(app, e));
    return line;
  }
  line.run = true;
  return line;
}

std::string UsageLine(std::string_view program, std::string_view message) {
  return std::string(program) + ": " + EscapeControls(Translate("%1% (see --help)", message));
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
      Translate("COUNT in [%1% - %2%]", min, max), "count");
}

}  // namespace newyear
