// newyear-show's command line. With no arguments the show opens its own
// window, as it always has; the options only choose where it is drawn and
// never change a frame.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backends/desktop/WindowGeometry.h"
#include "backends/desktop/WindowRequest.h"
#include "cli/CommandLine.h"

namespace newyear {

struct ShowOptions {
  bool fullscreen = false;
  bool root = false;
  std::string windowId;                    // --window-id as given (checked while parsing)
  std::string year;                        // --year as given (checked while parsing); empty: the show's own year
  std::string at;                          // --at as given (its form checked while parsing); empty: not given
  std::int64_t cycles = 0;                 // --cycles; 0: only a key ends the show
  std::optional<int> display;              // --display: SDL's display index
  std::string geometryText;                // --geometry as given (checked while parsing)
  std::optional<WindowGeometry> geometry;  // --geometry
};

// Declares every option of newyear-show on `app`, each documented where it
// is defined; a new option joins here with its field in ShowOptions.
void AddShowOptions(CLI::App& app, ShowOptions& options);

// An X11 window id as xscreensaver and xwininfo write it: decimal, or 0x and
// hexadecimal digits; 1..0xFFFFFFFF and nothing else (no sign, no spaces).
std::optional<std::uint32_t> ParseWindowId(std::string_view text);

struct CommandLine {
  ParseOutcome outcome;
  ShowOptions options;
};

// Also takes xscreensaver's single-dash spellings -root and -window-id.
CommandLine ParseCommandLine(int argc, const char* const* argv);

struct WindowChoice {
  std::optional<WindowRequest> request;
  std::string error;  // the message, when there is no request
};

// Where to draw. `xscreensaverWindow` is the value of XSCREENSAVER_WINDOW
// (nullptr when unset): with --root it names the screensaver's window, and
// without it --root means the root window itself.
WindowChoice ChooseWindow(const ShowOptions& options, const char* xscreensaverWindow);

}  // namespace newyear
