// The Windows program's command line. As a program it takes the Linux
// window's options (--year, --geometry, --fullscreen, --help, --version);
// as a screensaver Windows starts the same file with /s, /p HWND, /c[:HWND]
// or /a, also spelled /S, -s or /p:1234, and without any argument for its
// settings. Pure: the messages are resource strings named by their ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

struct WinGeometry {
  std::optional<int> width;  // with height, or neither
  std::optional<int> height;
  std::optional<int> x;      // with y, or neither
  std::optional<int> y;
  bool fromRight = false;   // -X: x counts from the right edge to the window's right edge
  bool fromBottom = false;  // -Y
  friend bool operator==(const WinGeometry&, const WinGeometry&) = default;
};

// --at's moment: a time of day (the next one to come) or a date and time, local.
struct WinMoment {
  bool dated = false;
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const WinMoment&, const WinMoment&) = default;
};

struct WinCommandLine {
  WinMode mode = WinMode::kWindow;
  bool fullscreen = false;
  std::string year;                   // --year as given; empty: the show's own 2000
  std::optional<WinGeometry> geometry;
  std::optional<WinMoment> at;        // --at
  std::uint64_t window = 0;           // /p's window, /c:'s owner (0: none)
  int message = 0;                    // kUsageError: the resource string id...
  std::string argument;               // ...and the text it names
};

// The arguments after the program's name, in UTF-8. `screensaverFile`: the
// program was started as a .scr, where no argument means the settings.
WinCommandLine ReadWindowsOptions(const std::vector<std::string>& args, bool screensaverFile);

// X11's WxH, WxH+X+Y or +X+Y (a '-' offset counts from the right or bottom edge): sizes 1..16384,
// offsets up to 16384; else nothing.
std::optional<WinGeometry> ReadGeometry(std::string_view text);

// HH:MM, HH:MM:SS, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS (24-hour clock, two
// digits each, a real day of the calendar from year 1000 on); else nothing.
std::optional<WinMoment> ReadMoment(std::string_view text);

// A window handle as Windows passes it to a screensaver: decimal (or 0x and
// hex digits), 1 and up, within 64 bits; else nothing.
std::optional<std::uint64_t> ReadWindowHandle(std::string_view text);

}  // namespace newyear
