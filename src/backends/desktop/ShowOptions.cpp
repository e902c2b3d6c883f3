/*
 * Turns the arguments into a WindowRequest in two steps. ParseCommandLine respells the arguments,
 * lets AddShowOptions bind options to the fields of ShowOptions, and has CLI11 fill and check
 * them; ChooseWindow then settles where to draw from those fields and the environment value it is
 * handed. Window ids and geometries are kept as text, checked by validators during the parse, and
 * parsed again by the same functions when the value is needed. ChooseWindow therefore counts on
 * options that came through a successful parse.
 */
#include "backends/desktop/ShowOptions.h"

#include <limits>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/ConsoleText.h"
#include "cli/Moment.h"
#include "cli/ProgramNames.h"
#include "cli/Translate.h"
#include "text/Digits.h"

#ifndef NEWYEAR_VERSION
#error "NEWYEAR_VERSION comes from the CMake project version"
#endif

namespace newyear {

namespace {

constexpr std::int64_t kMaxDisplayIndex = 255;
// The top of the range for --cycles. The range starts at 1 because 0 in ShowOptions::cycles
// already means that no count was given.
constexpr std::int64_t kMaxCycles = 1000000000;

// xscreensaver starts hacks with -root in its older versions and names a
// preview window with -window-id; CLI11 would read those as bundles of
// short flags.
std::string XscreensaverSpelling(std::string_view arg) {
  // Only the whole argument is matched, so an id that follows stays as it is: -window-id 42
  // becomes --window-id 42, while -window-id=42 passes through unchanged.
  if (arg == "-root") return "--root";
  if (arg == "-window-id") return "--window-id";
  return std::string(arg);
}

}  // namespace

// The app keeps references to the fields of `options`, and the callback below captures its
// address, so `options` has to stay in place until parsing is over.
void AddShowOptions(CLI::App& app, ShowOptions& options) {
  CLI::Option* fullscreen =
      app.add_flag("-f,--fullscreen", options.fullscreen,
                   Translate("Fill the screen (borderless, the picture at 4:3 in black bars, no mouse cursor); "
                             "F11 or Alt+Enter switches back and forth"));
  CLI::Option* root = app.add_flag(
      "--root", options.root,
      Translate("As a screensaver: draw into the window in XSCREENSAVER_WINDOW, or else on the root window; "
                "keys do not end the show, SIGTERM does (also -root)"));
  CLI::Option* windowId =
      app.add_option("--window-id", options.windowId,
                     Translate("Draw into the X11 window ID (decimal or 0x hex), also when --root is given, as in "
                               "xscreensaver-settings' preview; keys do not end the show, SIGTERM does (also "
                               "-window-id)"))
          ->type_name("ID")
          ->check(CLI::Validator(
              [](const std::string& text) {
                // To CLI11 an empty string from a validator means accepted; other text is the
                // error message.
                return ParseWindowId(text) ? std::string()
                                           : Translate("'%1%' is not a window id (decimal or 0x hexadecimal)", text);
              },
              "", "WindowId"));
  CLI::Option* display =
      app.add_option("--display", options.display,
                     Translate("Open the window, and go fullscreen, on display N: SDL's display index, 0 for the "
                               "first (default: the screen the window is on)"))
          ->transform(CountValidator(0, kMaxDisplayIndex))
          ->type_name("N");
  CLI::Option* geometry =
      app.add_option("--geometry", options.geometryText,
                     Translate("The window's size and place in X11's form WxH[+X+Y], e.g. 640x480 or 1280x960+0+0 "
                               "(-X or -Y count from the right or bottom edge); the picture keeps 4:3 inside, in "
                               "black bars"))
          ->type_name("WxH[+X+Y]")
          ->check(CLI::Validator(
              [](const std::string& text) {
                // The size limit is asked about only after parsing has failed, so that numbers too
                // large get a message of their own instead of being called a malformed geometry.
                if (ParseGeometry(text)) return std::string();
                if (GeometryBeyondLimit(text)) {
                  return Translate("'%1%': a window's width, height and offsets are at most %2%", text,
                                   kLargestGeometry);
                }
                return Translate("'%1%' is no geometry: WxH, WxH+X+Y or +X+Y, as in 640x480+0+0", text);
              },
              "", "Geometry"));
  // The last one given counts, as with X11 programs: XScreenSaver's settings
  // put the chosen year after the command's own --year next.
  AddYearOption(app, options.year)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Only the form is checked here. Which moment is meant, and whether it has passed, depends on
  // the clock and is settled in ShowProgram after the parse.
  app.add_option("--at", options.at,
                 Translate("Have the number written at TIME, local time: the show plays as usual and starts a new "
                           "cycle just so long before (about 3 s) that the number's last point is written in the "
                           "first frame at or after TIME. HH:MM[:SS] is the next such moment (--at 00:00 on New "
                           "Year's Eve: midnight), or a date and time YYYY-MM-DDTHH:MM[:SS]; a moment past is "
                           "refused"))
      ->type_name(Translate("TIME"))
      ->check(MomentValidator());
  app.add_option("--cycles", options.cycles,
                 Translate("End by itself, with status 0, after N show cycles (235 frames, 12.9 s, the first; 234 "
                           "each after); with --at, counted from the cycle it starts"))
      ->transform(CountValidator(1, kMaxCycles))
      ->type_name("N");
  // Checked here rather than with CLI11's excludes(), which would crowd the help.
  app.callback([&options, fullscreen, root, windowId, display, geometry] {
    // CLI11 runs this callback after the options are read and validated, so the text is known to
    // parse. Without --geometry the field stays empty.
    if (geometry->count() > 0) options.geometry = ParseGeometry(options.geometryText);
    // --root and --window-id may be given together; ChooseWindow then takes the id.
    const bool given = root->count() > 0 || windowId->count() > 0;
    if (fullscreen->count() > 0 && given) {
      throw CLI::ValidationError(
          Translate("--fullscreen is for the show's own window, not with --root or --window-id"));
    }
    if ((display->count() > 0 || geometry->count() > 0) && given) {
      throw CLI::ValidationError(
          Translate("--display and --geometry are for the show's own window, not with --root or --window-id"));
    }
  });
}

std::optional<std::uint32_t> ParseWindowId(std::string_view text) {
  int base = 10;
  // A bare "0x" is too short to count as a prefix and is read as decimal, where x is no digit.
  // "0x2a00007" is read in base 16 as 44040199; a leading zero alone does not mean octal, so "010"
  // is 10.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // The maximum passed here is what lets the cast below narrow to 32 bits without loss.
  const std::optional<std::uint64_t> value = DigitsValue(text, std::numeric_limits<std::uint32_t>::max(), base);
  if (!value || *value == 0) return std::nullopt;  // 0 is None, not a window
  return static_cast<std::uint32_t>(*value);
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  CLI::App app{
      Translate("Plays the New Year greeting show of the DOS/VGA era in a window, frame for frame, until a key "
                "is\npressed. Lone modifier keys do not end it; F11 and Alt+Enter switch fullscreen on and "
                "off."),
      kShowProgram};
  AddVersionFlag(app, kShowProgram, NEWYEAR_VERSION);
  AddShowOptions(app, line.options);
  app.footer(
      Translate("Exit status: 0 after a key, when the window is closed or after --cycles, 1 when no window can be "
                "opened, 2 for a usage error, 130 and 143 after SIGINT and SIGTERM.\n"
                "Examples:\n"
                "  newyear-show --year next --fullscreen --at 00:00   # on New Year's Eve\n"
                "  newyear-show --fullscreen --display 1\n"
                "  newyear-show --geometry 640x480+0+0 --cycles 1\n"
                "  newyear-show --window-id 0x2a00007"));

  std::vector<std::string> spelled;
  // All the strings are stored before a pointer to one is taken below: a growing vector moves its
  // strings, and the characters of a short string move with it, which would leave earlier c_str()
  // pointers dangling.
  for (int k = 1; k < argc; ++k) spelled.push_back(XscreensaverSpelling(argv[k]));
  // A process can be started with argc 0, and argv[0] is then null; the program's own name takes
  // its place.
  std::vector<const char*> args{argc > 0 ? argv[0] : kShowProgram};
  for (const std::string& arg : spelled) args.push_back(arg.c_str());
  line.outcome = ParseArguments(app, static_cast<int>(args.size()), args.data(), kShowProgram);
  return line;
}

// An explicit window id wins over --root, and --root over the show's own window.
WindowChoice ChooseWindow(const ShowOptions& options, const char* xscreensaverWindow) {
  WindowChoice choice;
  WindowRequest request;
  if (!options.windowId.empty()) {
    request.kind = WindowKind::kForeignWindow;
    request.foreignWindow = ParseWindowId(options.windowId).value_or(0);  // checked while parsing
  } else if (options.root) {
    // An unset variable and an empty one are treated alike: both lead to the root window.
    const std::string named = xscreensaverWindow != nullptr ? xscreensaverWindow : "";
    if (named.empty()) {
      request.kind = WindowKind::kRootWindow;
    } else if (const std::optional<std::uint32_t> id = ParseWindowId(named)) {
      request.kind = WindowKind::kForeignWindow;
      request.foreignWindow = *id;
    } else {
      // A malformed value is refused instead of falling back to the root window. It comes from the
      // environment, so CLI11 has not checked it, and ShowProgram ends with status 1 here, not
      // with the usage error that a bad --window-id gives.
      choice.error = Translate("XSCREENSAVER_WINDOW='%1%' is not a window id (decimal or 0x hexadecimal)", named);
      return choice;
    }
  } else {
    // These three matter only for the show's own window; the parse has already refused them beside
    // --root or --window-id.
    request.fullscreen = options.fullscreen;
    request.display = options.display;
    request.geometry = options.geometry;
  }
  // Set only on success: an empty request is how the caller knows to print `error`.
  choice.request = request;
  return choice;
}

}  // namespace newyear
