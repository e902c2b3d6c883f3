#include "backends/windows/WindowsOptions.h"

#include <array>
#include <charconv>
#include <limits>

#include "backends/windows/Messages.h"
#include "text/YearText.h"

namespace newyear {

namespace {

constexpr int kMaxSize = 16384;

WinCommandLine Refused(int message, std::string_view argument) {
  WinCommandLine line;
  line.mode = WinMode::kUsageError;
  line.message = message;
  line.argument = std::string(argument);
  return line;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A whole number of digits only, within limit.
std::optional<int> ReadNumber(std::string_view text, int limit) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (fault != std::errc() || end != text.data() + text.size() || value > limit) return std::nullopt;
  return value;
}

// The screensaver's own arguments: /x, -x, /x:N or -x:N, x one of s, p, c, a.
struct SaverArgument {
  char letter = 0;
  std::optional<std::string_view> value;  // after ':'
};
std::optional<SaverArgument> ReadSaverArgument(std::string_view arg) {
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return std::nullopt;
  const char letter = Lower(arg[1]);
  if (letter != 's' && letter != 'p' && letter != 'c' && letter != 'a') return std::nullopt;
  if (arg.size() == 2) return SaverArgument{letter, std::nullopt};
  if (arg[2] != ':') return std::nullopt;
  return SaverArgument{letter, arg.substr(3)};
}

WinCommandLine ReadSaverArguments(const std::vector<std::string>& args, const SaverArgument& first) {
  WinCommandLine line;
  // Windows passes the handle after a colon or as the next argument; what
  // follows it is not ours to judge.
  std::optional<std::string_view> handle = first.value;
  if (!handle && args.size() > 1) handle = args[1];
  switch (first.letter) {
    case 's':
      line.mode = WinMode::kScreensaver;
      return line;
    case 'a':
      line.mode = WinMode::kPassword;
      return line;
    case 'c':
      line.mode = WinMode::kSettings;
      // An owner that is no handle is only the dialog's parent lost.
      if (handle) line.window = ReadWindowHandle(*handle).value_or(0);
      return line;
    default:
      break;
  }
  if (!handle) return Refused(NEWYEAR_IDS_MISSING_VALUE, args[0]);
  const std::optional<std::uint64_t> window = ReadWindowHandle(*handle);
  if (!window) return Refused(NEWYEAR_IDS_BAD_WINDOW, *handle);
  line.mode = WinMode::kPreview;
  line.window = *window;
  return line;
}

// Two or four decimal digits and nothing else.
std::optional<int> Digits(std::string_view part) {
  for (const char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return ReadNumber(part, 9999);
}

// YYYY-MM-DD, a real day from year 1000 on.
bool ReadDate(std::string_view date, WinMoment& moment) {
  if (date[4] != '-' || date[7] != '-') return false;
  const std::optional<int> year = Digits(date.substr(0, 4));
  const std::optional<int> month = Digits(date.substr(5, 2));
  const std::optional<int> day = Digits(date.substr(8, 2));
  if (!year || !month || !day || *year < kFirstYear || *month < 1 || *month > 12 || *day < 1) return false;
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (*day > kDays[static_cast<std::size_t>(*month - 1)] + (*month == 2 && leap ? 1 : 0)) return false;
  moment.dated = true;
  moment.year = *year;
  moment.month = *month;
  moment.day = *day;
  return true;
}

// HH:MM or HH:MM:SS on the 24-hour clock.
bool ReadTimeOfDay(std::string_view text, WinMoment& moment) {
  if (text.size() != 5 && text.size() != 8) return false;
  if (text[2] != ':' || (text.size() == 8 && text[5] != ':')) return false;
  const std::optional<int> hour = Digits(text.substr(0, 2));
  const std::optional<int> minute = Digits(text.substr(3, 2));
  const std::optional<int> second = text.size() == 8 ? Digits(text.substr(6, 2)) : std::optional<int>(0);
  if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) return false;
  moment.hour = *hour;
  moment.minute = *minute;
  moment.second = *second;
  return true;
}

// One of the window's options with its value; a refusal, or nothing when it is taken.
std::optional<WinCommandLine> ReadWindowOption(std::string_view arg, std::optional<std::string_view> value,
                                               std::string_view given, WinCommandLine& line) {
  if ((arg == "--fullscreen" || arg == "-f") && !value) {
    line.fullscreen = true;
  } else if (arg == "--year") {
    // The last one given counts, as on Linux.
    if (*value != "next" && !ParseYear(*value)) return Refused(NEWYEAR_IDS_BAD_YEAR, *value);
    line.year = std::string(*value);
  } else if (arg == "--at") {
    line.at = ReadMoment(*value);
    if (!line.at) return Refused(NEWYEAR_IDS_BAD_AT, *value);
  } else if (arg == "--geometry") {
    line.geometry = ReadGeometry(*value);
    if (!line.geometry) return Refused(NEWYEAR_IDS_BAD_GEOMETRY, *value);
  } else {
    return Refused(NEWYEAR_IDS_UNKNOWN_OPTION, given);
  }
  return std::nullopt;
}

}  // namespace

std::optional<WinGeometry> ReadGeometry(std::string_view text) {
  WinGeometry geometry;
  const std::size_t offset = text.find_first_of("+-");
  const std::string_view size = text.substr(0, offset);
  if (!size.empty()) {
    const std::size_t by = size.find('x');
    if (by == std::string_view::npos) return std::nullopt;
    geometry.width = ReadNumber(size.substr(0, by), kMaxSize);
    geometry.height = ReadNumber(size.substr(by + 1), kMaxSize);
    if (!geometry.width || !geometry.height || *geometry.width < 1 || *geometry.height < 1) return std::nullopt;
  }
  if (offset != std::string_view::npos) {
    const std::string_view place = text.substr(offset);
    const std::size_t second = place.find_first_of("+-", 1);
    if (second == std::string_view::npos) return std::nullopt;
    geometry.fromRight = place[0] == '-';
    geometry.fromBottom = place[second] == '-';
    geometry.x = ReadNumber(place.substr(1, second - 1), kMaxSize);
    geometry.y = ReadNumber(place.substr(second + 1), kMaxSize);
    if (!geometry.x || !geometry.y) return std::nullopt;
  }
  if (!geometry.width && !geometry.x) return std::nullopt;
  return geometry;
}

std::optional<WinMoment> ReadMoment(std::string_view text) {
  WinMoment moment;
  if (text.size() > 10 && text[10] == 'T') {
    if (!ReadDate(text.substr(0, 10), moment)) return std::nullopt;
    text.remove_prefix(11);
  }
  if (!ReadTimeOfDay(text, moment)) return std::nullopt;
  return moment;
}

std::optional<std::uint64_t> ReadWindowHandle(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && Lower(text[1]) == 'x') {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (fault != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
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
    if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    const bool takesValue = arg == "--year" || arg == "--geometry" || arg == "--at";
    if (takesValue && !value) {
      if (k + 1 >= args.size()) return Refused(NEWYEAR_IDS_MISSING_VALUE, arg);
      value = args[++k];
    }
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
