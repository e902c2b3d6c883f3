#include "cli/CommandLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ConsoleText.h"
#include "cli/DecimalCount.h"
#include "cli/Translate.h"

namespace newyear {

namespace {

// The words CLI11 writes into a help text itself.
// clang-format off
constexpr const char* kHelpLabels[] = {
    ForTranslation("Usage"),       ForTranslation("OPTIONS"),     ForTranslation("Positionals"),
    ForTranslation("SUBCOMMAND"),  ForTranslation("SUBCOMMANDS"),
};
// clang-format on

// Where an option's description starts, counted in characters (from 60 columns on).
constexpr std::size_t kDescriptionColumn = 30;

// The words of `text` laid out from column `column` (where the text already
// on the line ends) to at most `width` columns, each further line indented by
// `indent`; a word longer than a line stands alone on its own. A newline in
// the text starts a new line at the indent.
std::string Wrap(std::string_view text, std::size_t column, std::size_t indent, std::size_t width) {
  std::string out;
  std::size_t at = column;
  bool lineEmpty = true;
  std::size_t k = 0;
  while (k < text.size()) {
    if (text[k] == '\n') {
      out += '\n';
      out.append(indent, ' ');
      at = indent;
      lineEmpty = true;
      ++k;
      continue;
    }
    if (text[k] == ' ') {
      ++k;
      continue;
    }
    const std::size_t end = std::min(text.find_first_of(" \n", k), text.size());
    const std::string_view word = text.substr(k, end - k);
    const std::size_t length = CharacterCount(word);
    if (!lineEmpty && at + 1 + length > width) {
      out += '\n';
      out.append(indent, ' ');
      at = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out += ' ';
      ++at;
    }
    out += word;
    at += length;
    lineEmpty = false;
    k = end;
  }
  return out;
}

// A help's free text wrapped to `width` columns. A line that does not end a
// sentence or lead in to a list ('.' or ':') goes on into the next, as one
// paragraph; an indented line is an item of its own, continued under its
// text ("  --raw    what it is"), or where `items` is false (examples, to be
// copied as they stand) kept as it is.
std::string WrapFreeText(std::string_view text, std::size_t width, bool items) {
  std::string out;
  std::string paragraph;
  const auto endParagraph = [&] {
    if (paragraph.empty()) return;
    out += Wrap(paragraph, 0, 0, width) + "\n";
    paragraph.clear();
  };
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t lead = std::min(line.find_first_not_of(' '), line.size());
    if (lead == 0 && !line.empty()) {
      paragraph += paragraph.empty() ? "" : " ";
      paragraph += line;
      if (line.back() == '.' || line.back() == ':') endParagraph();
      continue;
    }
    endParagraph();
    if (!items || lead == line.size()) {
      out += std::string(line) + "\n";
      continue;
    }
    std::size_t indent = lead;
    if (const std::size_t gap = line.find("  ", lead); gap != std::string_view::npos) {
      indent = std::min(line.find_first_not_of(' ', gap), line.size());
    }
    // The item's name and the gap after it stay as written.
    out += std::string(line.substr(0, indent)) + Wrap(line.substr(indent), indent, indent, width) + "\n";
  }
  endParagraph();
  return out;
}

// CLI11's help as a GNU program's reads: wrapped to `width` columns, each
// option with its names and its value's name alone ("-n, --frames N", none
// of CLI11's tags for validators, defaults or exclusions), its description
// at one column, padded by characters so that translated names keep it in
// line, and CLI11's own words translated.
class TranslatedFormatter : public CLI::Formatter {
 public:
  // On a narrow terminal the descriptions take its right half.
  explicit TranslatedFormatter(std::size_t width)
      : width_(width), descriptionColumn_(std::min(kDescriptionColumn, width / 2)) {
    for (const char* key : kHelpLabels) label(key, Translate(key));
    column_width(descriptionColumn_);
  }

  // The usage line first, then what the program does, its options and the footer.
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    if (mode == CLI::AppFormatMode::Sub) return CLI::Formatter::make_help(app, std::move(name), mode);
    std::string help = make_usage(app, std::move(name));
    help += WrapFreeText(app->get_description(), width_, true);
    help += make_groups(app, mode);
    if (!app->get_footer().empty()) help += "\n" + WrapFreeText(app->get_footer(), width_, false);
    return help;
  }

  std::string make_option_name(const CLI::Option* opt, bool is_positional) const override {
    std::string names;
    for (const char c : CLI::Formatter::make_option_name(opt, is_positional)) {
      names += c;
      if (c == ',') names += ' ';
    }
    return names;
  }

  std::string make_option_opts(const CLI::Option* opt) const override {
    if (opt->get_type_size() == 0) return "";
    std::string type = opt->get_type_name();
    if (const std::size_t validators = type.find(':'); validators != std::string::npos) type.resize(validators);
    return type.empty() ? "" : " " + type;
  }

  std::string make_option(const CLI::Option* opt, bool is_positional) const override {
    std::string out = "  " + make_option_name(opt, is_positional) + make_option_opts(opt);
    const std::string description = make_option_desc(opt);
    const std::size_t shown = CharacterCount(out);
    if (shown + 2 <= descriptionColumn_) {
      out.append(descriptionColumn_ - shown, ' ');
    } else if (!description.empty()) {
      out += '\n';
      out.append(descriptionColumn_, ' ');
    }
    return out + Wrap(description, descriptionColumn_, descriptionColumn_, width_) + "\n";
  }

 private:
  std::size_t width_;
  std::size_t descriptionColumn_;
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

// clang-format off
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
// clang-format on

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
  app.formatter(std::make_shared<TranslatedFormatter>(HelpWidth(STDOUT_FILENO)));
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

std::size_t HelpWidth(int descriptor) {
  constexpr std::size_t kNotATerminal = 80;
  constexpr std::size_t kNarrowest = 40;  // narrower, the descriptions would be a word a line
  struct winsize size {};
  if (isatty(descriptor) == 0 || ioctl(descriptor, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kNotATerminal;
  return std::max<std::size_t>(size.ws_col, kNarrowest);
}

std::string HelpText(CLI::App& app, std::size_t width) {
  TranslateHelp(app);
  app.formatter(std::make_shared<TranslatedFormatter>(width));
  return app.help();
}

void AddVersionFlag(CLI::App& app, std::string_view program, std::string_view version) {
  app.set_version_flag("--version", std::string(program) + " " + std::string(version),
                       Translate("Print the version and exit"));
}

ParseOutcome ParseArguments(CLI::App& app, int argc, const char* const* argv, std::string_view program) {
  ParseOutcome outcome;
  TranslateHelp(app);
  try {
    std::vector<std::string> arguments = ArgumentsLastFirst(argc, argv);
    app.parse(arguments);
  } catch (const CLI::CallForHelp&) {
    outcome.output = app.help();
    return outcome;
  } catch (const CLI::CallForVersion& e) {
    outcome.output = std::string(e.what()) + "\n";
    return outcome;
  } catch (const CLI::ParseError& e) {
    outcome.status = kExitUsage;
    outcome.error = UsageLine(program, RefusalText(app, e));
    return outcome;
  }
  outcome.run = true;
  return outcome;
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
