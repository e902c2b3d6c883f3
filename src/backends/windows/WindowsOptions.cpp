/*
 * Turns the arguments into one WinCommandLine without calling Windows. The first argument decides
 * how the rest is read: a screensaver letter hands the list to ReadSaverArguments, otherwise the
 * options are gathered one by one into a single line. Help, version and the first refusal end the
 * reading at once, and a refusal is a fresh line that carries none of the options read before it.
 * The year and the moment are checked here but stay text, to be resolved later against the clock.
 */
#include "backends/windows/WindowsOptions.h"

#include <limits>

#include "backends/windows/Messages.h"
#include "text/Digits.h"
#include "text/YearText.h"

namespace newyear {

namespace {

WinCommandLine Refused(int message, std::string_view argument) {
  WinCommandLine line;
  line.mode = WinMode::kUsageError;
  line.message = message;
  line.argument = std::string(argument);
  return line;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The screensaver's own arguments: /x, -x, /x:N or -x:N, x one of s, p, c, a.
struct SaverArgument {
  char letter = 0;
  std::optional<std::string_view> value;  // after ':'
};
std::optional<SaverArgument> ReadSaverArgument(std::string_view arg) {
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return std::nullopt;
  const char letter = Lower(arg[1]);
  // Leaves -f, -h, /? and everything starting with two dashes to the window's options.
  if (letter != 's' && letter != 'p' && letter != 'c' && letter != 'a') return std::nullopt;
  if (arg.size() == 2) return SaverArgument{letter, std::nullopt};
  if (arg[2] != ':') return std::nullopt;
  // With /p: the value is present but empty, so the next argument is not taken for the handle.
  return SaverArgument{letter, arg.substr(3)};
}

WinCommandLine ReadSaverArguments(const std::vector<std::string>& args, const SaverArgument& first) {
  WinCommandLine line;
  // Windows passes the handle after a colon or as the next argument; what
  // follows it is not ours to judge.
  std::optional<std::string_view> handle = first.value;
  if (!handle && args.size() > 1) handle = args[1];
  switch (first.letter) {
    case 's': line.mode = WinMode::kScreensaver; return line;
    case 'a': line.mode = WinMode::kPassword; return line;
    case 'c':
      line.mode = WinMode::kSettings;
      // An owner that is no handle is only the dialog's parent lost.
      if (handle) line.window = ReadWindowHandle(*handle).value_or(0);
      return line;
    default: break;
  }
  // Only the preview gets this far, and it cannot do without a window; the settings can.
  if (!handle) return Refused(NEWYEAR_IDS_MISSING_VALUE, args[0]);
  const std::optional<std::uint64_t> window = ReadWindowHandle(*handle);
  if (!window) return Refused(NEWYEAR_IDS_BAD_WINDOW, *handle);
  line.mode = WinMode::kPreview;
  line.window = *window;
  return line;
}

// One of the window's options with its value; a refusal, or nothing when it is taken.
std::optional<WinCommandLine> ReadWindowOption(std::string_view arg, std::optional<std::string_view> value,
                                               std::string_view given, WinCommandLine& line) {
  // A value, as in --fullscreen=1, makes this fall through to the unknown options. The branches
  // below use *value without a test: ReadWindowsOptions has already found one for each of these
  // names.
  if ((arg == "--fullscreen" || arg == "-f") && !value) {
    line.fullscreen = true;
  } else if (arg == "--year") {
    // The last one given counts, as on Linux.
    if (*value != kNextYearWord && !ParseYear(*value)) return Refused(NEWYEAR_IDS_BAD_YEAR, *value);
    line.year = std::string(*value);
  } else if (arg == "--at") {
    if (!ParseMoment(*value)) return Refused(NEWYEAR_IDS_BAD_AT, *value);
    line.at = std::string(*value);
  } else if (arg == "--geometry") {
    line.geometry = ParseGeometry(*value);
    if (!line.geometry) {
      // The geometry is refused either way; the second question only picks the message.
      return Refused(GeometryBeyondLimit(*value) ? NEWYEAR_IDS_GEOMETRY_LIMIT : NEWYEAR_IDS_BAD_GEOMETRY, *value);
    }
  } else {
    return Refused(NEWYEAR_IDS_UNKNOWN_OPTION, given);
  }
  return std::nullopt;
}

}  // namespace

int MomentRefusalMessage(MomentRefusal refusal) {
  switch (refusal) {
    case MomentRefusal::kPassed: return NEWYEAR_IDS_AT_PASSED;
    case MomentRefusal::kSkipped: return NEWYEAR_IDS_AT_SKIPPED;
    case MomentRefusal::kTooFarAhead: return NEWYEAR_IDS_AT_TOO_FAR;
    case MomentRefusal::kNotAMoment:
    case MomentRefusal::kNone: break;
  }
  // The two cases that break out of the switch share the general message for an unreadable moment.
  return NEWYEAR_IDS_BAD_AT;
}

// Both 500 and 0x1F4 give 500. A bare 0x is too short for the prefix and is read as decimal. Zero
// is refused because a window of 0 stands for none in WinCommandLine.
std::optional<std::uint64_t> ReadWindowHandle(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && Lower(text[1]) == 'x') {
    base = 16;
    text.remove_prefix(2);
  }
  const std::optional<std::uint64_t> value = DigitsValue(text, std::numeric_limits<std::uint64_t>::max(), base);
  if (!value || *value == 0) return std::nullopt;
  return value;
}

WinCommandLine ReadWindowsOptions(const std::vector<std::string>& args, bool screensaverFile) {
  if (args.empty()) {
    WinCommandLine line;
    if (screensaverFile) line.mode = WinMode::kSettings;
    return line;
  }
  if (const std::optional<SaverArgument> saver = ReadSaverArgument(args[0])) return ReadSaverArguments(args, *saver);

  WinCommandLine line;
  for (std::size_t k = 0; k < args.size(); ++k) {
    std::string_view arg = args[k];
    std::optional<std::string_view> value;
    // Cuts at the first equals sign and only after two dashes, so a later one stays part of the
    // value.
    if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    const bool takesValue = arg == "--year" || arg == "--geometry" || arg == "--at";
    if (takesValue && !value) {
      if (k + 1 >= args.size()) return Refused(NEWYEAR_IDS_MISSING_VALUE, arg);
      // Takes the next argument whatever it looks like: --year --help asks for the year "--help"
      // and is refused. The loop then goes on after the value.
      value = args[++k];
    }
    // Later arguments are not looked at, but a bad option before this one has already been
    // refused.
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      line.mode = WinMode::kHelp;
      return line;
    }
    if (arg == "--version") {
      line.mode = WinMode::kVersion;
      return line;
    }
    if (std::optional<WinCommandLine> refusal = ReadWindowOption(arg, value, args[k], line)) return *refusal;
  }
  return line;
}

}  // namespace newyear
