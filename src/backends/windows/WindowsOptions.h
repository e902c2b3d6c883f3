// The Windows program's command line. As a program it takes the Linux
// window's options (--year, --geometry, --fullscreen, --help, --version);
// as a screensaver Windows starts the same file with /s, /p HWND, /c[:HWND]
// or /a, also spelled /S, -s or /p:1234, and without any argument for its
// settings. Pure, on the text rules every program reads (text/): the
// messages are resource strings named by their ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/Geometry.h"
#include "text/Moment.h"

namespace newyear {

enum class WinMode {
  kWindow,       // the show in its own window
  kScreensaver,  // /s: every monitor
  kPreview,      // /p HWND: inside the settings' preview window
  kSettings,     // /c, /c:HWND, no argument as a .scr
  kPassword,     // /a: nothing to do
  kHelp,
  kVersion,
  kUsageError,
};

struct WinCommandLine {
  WinMode mode = WinMode::kWindow;
  bool fullscreen = false;
  std::string year;  // --year as given; empty: the show's own 2000
  std::optional<WindowGeometry> geometry;
  std::optional<std::string> at;  // --at as given, a moment of one of its forms
  std::uint64_t window = 0;       // /p's window, /c:'s owner (0: none)
  int message = 0;                // kUsageError: the resource string id...
  std::string argument;           // ...and the text it names (its %1; %2 is kLargestGeometry)
};

// The arguments after the program's name, in UTF-8. `screensaverFile`: the
// program was started as a .scr, where no argument means the settings.
WinCommandLine ReadWindowsOptions(const std::vector<std::string>& args, bool screensaverFile);

// The resource string id that refuses --at's moment for `refusal`.
int MomentRefusalMessage(MomentRefusal refusal);

// A window handle as Windows passes it to a screensaver: decimal (or 0x and
// hex digits), 1 and up, within 64 bits; else nothing.
std::optional<std::uint64_t> ReadWindowHandle(std::string_view text);

}  // namespace newyear
