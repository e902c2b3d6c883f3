// The Windows back end's rules that need no Windows: the picture's scaling
// by the Linux window's tables, the keys, the command line of the program and
// the screensaver, the kept year, and the clock's arithmetic.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/windows/Keys.h"
#include "backends/windows/Messages.h"
#include "backends/windows/PerformanceClock.h"
#include "backends/windows/Picture.h"
#include "backends/windows/WindowsOptions.h"
#include "backends/windows/YearSetting.h"
#include "machine/Letterbox.h"
#include "machine/Platform.h"

namespace newyear {
namespace {

// Each picture pixel is the frame pixel under its centre, as the Linux
// window's nearest tables say, also for rows of an odd width (padded).
TEST(WindowsPicture, EachPixelIsTheFramePixelUnderItsCentre) {
  std::vector<std::uint8_t> frame(kFrameBytes);
  // Each step right adds 7, and the pixel 320 places on differs by 7 * 320 + 1 = 2241, which is
  // 193 once cut to a byte. A scaler that picks the neighbouring column or row therefore reads a
  // different value and fails.
  for (std::size_t k = 0; k < frame.size(); ++k) frame[k] = static_cast<std::uint8_t>(k * 7 + k / 320);
  // The widths 149, 1365, 1 and 641 are no multiples of four, so their rows must be padded: 149
  // pixels need a stride of at least 152. The 1x1 picture has a single centre to sample, and
  // 149x112 shrinks the frame where the larger sizes repeat pixels.
  const std::array<std::array<int, 2>, 6> sizes{{{320, 240}, {149, 112}, {960, 720}, {1365, 1024}, {1, 1}, {641, 481}}};
  for (const auto& [w, h] : sizes) {
    ScaledPicture picture;
    picture.Resize(w, h);
    picture.Paint(frame.data());
    // Windows reads bitmap rows that start on four-byte boundaries, so a stride equal to an odd
    // width would shear the picture.
    ASSERT_EQ(picture.Stride() % 4, 0);
    ASSERT_GE(picture.Stride(), w);
    // Entry x of this table is the frame column that window column x shows, and ys does the same
    // for rows. The two axes are independent, so one table each is enough for the whole picture.
    const std::vector<int> xs = NearestSourceTable(w, kScreenWidth);
    const std::vector<int> ys = NearestSourceTable(h, kScreenHeight);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint8_t want = frame[static_cast<std::size_t>(ys[static_cast<std::size_t>(y)] * kScreenWidth +
                                                                 xs[static_cast<std::size_t>(x)])];
        // Rows are stepped by the stride and not by w, with the top row first. The padding bytes
        // at the end of a row are not compared, so their content is free.
        ASSERT_EQ(picture.Rows()[y * picture.Stride() + x], want) << w << "x" << h << " at " << x << "," << y;
      }
    }
  }
}

TEST(WindowsKeys, ModifiersAloneDoNotEndTheShow) {
  // Alt is a flag of its own because Alt+Enter switches fullscreen, while Ctrl and the Windows key
  // share one because either has the same effect. With that second flag set, Alt+Enter is an
  // ordinary key again and ends the show, as the Ctrl+Alt+Enter row requires.
  struct Case {
    unsigned key;
    bool alt;
    bool ctrlOrWin;
    WinKeyRole role;
  };
  // clang-format off
  const Case cases[] = {
      {0x20, false, false, WinKeyRole::kShowKey},           // space
      {0x1B, false, false, WinKeyRole::kShowKey},           // Escape
      {0x41, false, true, WinKeyRole::kShowKey},            // Ctrl+A
      {0x73, true, false, WinKeyRole::kShowKey},            // Alt+F4
      {0x0D, false, false, WinKeyRole::kShowKey},           // Enter
      {0x0D, true, true, WinKeyRole::kShowKey},             // Ctrl+Alt+Enter
      {0x0D, true, false, WinKeyRole::kToggleFullscreen},   // Alt+Enter
      {0x7A, false, false, WinKeyRole::kToggleFullscreen},  // F11
      {0x10, false, false, WinKeyRole::kIgnored},           // Shift
      {0x11, false, false, WinKeyRole::kIgnored},           // Ctrl
      {0x12, true, false, WinKeyRole::kIgnored},            // Alt
      {0xA0, false, false, WinKeyRole::kIgnored},           // left Shift
      {0xA5, true, false, WinKeyRole::kIgnored},            // right Alt
      {0x5B, false, true, WinKeyRole::kIgnored},            // left Windows key
      {0x14, false, false, WinKeyRole::kIgnored},           // Caps Lock
      {0x90, false, false, WinKeyRole::kIgnored},           // Num Lock
      {0x91, false, false, WinKeyRole::kIgnored},           // Scroll Lock
      {0xA6, false, false, WinKeyRole::kShowKey},           // Browser Back, just past the modifiers
  };
  // clang-format on
  for (const Case& c : cases) {
    // The code is printed in hexadecimal so that a failure can be matched to its row in the table.
    EXPECT_EQ(ClassifyVirtualKey(c.key, c.alt, c.ctrlOrWin), c.role) << std::hex << c.key;
  }
}

// One-letter switches take a slash or a dash in either case, and their value follows a colon or
// comes as the next argument. The whole switch must match: /sx is refused and not read as /s. A
// request for help wins even after a valid option, as in --year 2027 /?.
TEST(WindowsCommandLine, ModesAndOptions) {
  struct Case {
    std::vector<std::string> args;
    // Passed on as the second argument of ReadWindowsOptions. It decides what an empty command
    // line means: the settings when true, the show in a window when false.
    bool scr;
    WinMode mode;
    // A row that stops after the mode still checks that the window and message are 0 and the
    // argument is empty. The settings accept an unreadable handle as 0, since they can open
    // without an owner, but the preview has nowhere to draw and reports an error.
    std::uint64_t window = 0;
    int message = 0;
    // The text that the error message quotes: the option's name when its value is missing, the
    // value when that is bad, and the whole argument when the option is unknown, as with
    // --fullscreen=yes.
    std::string argument = {};
  };
  // clang-format off
  const Case cases[] = {
      {{}, false, WinMode::kWindow},
      {{}, true, WinMode::kSettings},
      {{"/s"}, true, WinMode::kScreensaver},
      {{"/S"}, true, WinMode::kScreensaver},
      {{"-s"}, false, WinMode::kScreensaver},
      {{"/a", "1234"}, true, WinMode::kPassword},
      {{"/c"}, true, WinMode::kSettings},
      {{"/c:4242"}, true, WinMode::kSettings, 4242},
      {{"/C", "0x1f"}, true, WinMode::kSettings, 31},
      {{"/c:junk"}, true, WinMode::kSettings, 0},
      {{"/p", "1234"}, true, WinMode::kPreview, 1234},
      {{"/p:1234"}, true, WinMode::kPreview, 1234},
      {{"-P", "18446744073709551615"}, true, WinMode::kPreview, 18446744073709551615ULL},
      {{"/p"}, true, WinMode::kUsageError, 0, NEWYEAR_IDS_MISSING_VALUE, "/p"},
      {{"/p", "12a"}, true, WinMode::kUsageError, 0, NEWYEAR_IDS_BAD_WINDOW, "12a"},
      {{"/p:0"}, true, WinMode::kUsageError, 0, NEWYEAR_IDS_BAD_WINDOW, "0"},
      {{"/p", "18446744073709551616"}, true, WinMode::kUsageError, 0, NEWYEAR_IDS_BAD_WINDOW,
       "18446744073709551616"},
      {{"/x"}, true, WinMode::kUsageError, 0, NEWYEAR_IDS_UNKNOWN_OPTION, "/x"},
      {{"/sx"}, true, WinMode::kUsageError, 0, NEWYEAR_IDS_UNKNOWN_OPTION, "/sx"},
      {{"--help"}, false, WinMode::kHelp},
      {{"--year", "2027", "/?"}, false, WinMode::kHelp},
      {{"--version"}, false, WinMode::kVersion},
      {{"--year"}, false, WinMode::kUsageError, 0, NEWYEAR_IDS_MISSING_VALUE, "--year"},
      {{"--year", "999"}, false, WinMode::kUsageError, 0, NEWYEAR_IDS_BAD_YEAR, "999"},
      {{"--year=20x7"}, false, WinMode::kUsageError, 0, NEWYEAR_IDS_BAD_YEAR, "20x7"},
      {{"--geometry", "640"}, false, WinMode::kUsageError, 0, NEWYEAR_IDS_BAD_GEOMETRY, "640"},
      {{"--geometry", "16385x100"}, false, WinMode::kUsageError, 0, NEWYEAR_IDS_GEOMETRY_LIMIT, "16385x100"},
      {{"--geometry", "640x480+99999+0"}, false, WinMode::kUsageError, 0, NEWYEAR_IDS_GEOMETRY_LIMIT,
       "640x480+99999+0"},
      {{"--geometry=+5"}, false, WinMode::kUsageError, 0, NEWYEAR_IDS_BAD_GEOMETRY, "+5"},
      {{"--geometry", "=640X480-0-0"}, false, WinMode::kWindow},
      {{"--fullscreen=yes"}, false, WinMode::kUsageError, 0, NEWYEAR_IDS_UNKNOWN_OPTION, "--fullscreen=yes"},
      {{"--cycles", "1"}, false, WinMode::kUsageError, 0, NEWYEAR_IDS_UNKNOWN_OPTION, "--cycles"},
      {{"--at"}, false, WinMode::kUsageError, 0, NEWYEAR_IDS_MISSING_VALUE, "--at"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const WinCommandLine line = ReadWindowsOptions(c.args, c.scr);
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(line.mode, c.mode) << name;
    EXPECT_EQ(line.window, c.window) << name;
    EXPECT_EQ(line.message, c.message) << name;
    EXPECT_EQ(line.argument, c.argument) << name;
  }
  // The window's options together, the last --year counting.
  const WinCommandLine line =
      ReadWindowsOptions({"--year", "2027", "-f", "--geometry=800x600-10+20", "--year", "next"}, false);
  EXPECT_EQ(line.mode, WinMode::kWindow);
  EXPECT_TRUE(line.fullscreen);
  // The year stays as text here, so "next" is not yet turned into a number and needs no date to be
  // read.
  EXPECT_EQ(line.year, "next");
  // The offsets are kept as magnitudes with a flag for each axis: -10 becomes 10 with true, +20
  // becomes 20 with false. A sign on the number alone could not tell -0 from +0.
  EXPECT_EQ(line.geometry, (WindowGeometry{800, 600, 10, 20, true, false}));
}

// --at takes the moments every program takes, across the whole calendar, and
// its refusals name the reason the text rules give.
TEST(WindowsCommandLine, Moments) {
  struct Case {
    const char* text;
    int message;  // 0: taken
  };
  // clang-format off
  const Case cases[] = {
      {"00:00", 0},
      {"23:59:59", 0},
      {"2026-12-31T23:59", 0},
      {"2028-02-29T00:00:01", 0},
      {"0000-01-01T00:00", 0},
      {"1500-06-01T12:00", 0},
      {"9999-12-31T23:59:59", 0},
      {"1900-02-29T12:00", NEWYEAR_IDS_BAD_AT},
      {"2027-04-31T12:00", NEWYEAR_IDS_BAD_AT},
      {"24:00", NEWYEAR_IDS_BAD_AT},
      {"12:00:0", NEWYEAR_IDS_BAD_AT},
      {"2027-01-01 12:00", NEWYEAR_IDS_BAD_AT},
      {"", NEWYEAR_IDS_BAD_AT},
  };
  // clang-format on
  for (const Case& c : cases) {
    const WinCommandLine line = ReadWindowsOptions({"--at", c.text}, false);
    EXPECT_EQ(line.message, c.message) << c.text;
    // An accepted moment is kept word for word, and a refused one leaves nothing behind that a
    // caller could take for a moment.
    EXPECT_EQ(line.at, c.message == 0 ? std::optional<std::string>(c.text) : std::nullopt) << c.text;
  }
  const WinCommandLine joined = ReadWindowsOptions({"--at=25:00"}, false);
  EXPECT_EQ(joined.mode, WinMode::kUsageError);
  // For the joined form the quoted argument is the part after the equals sign, not the whole
  // option.
  EXPECT_EQ(joined.argument, "25:00");

  // The cases above reach just the first message: 0000-01-01T00:00 is taken there, so a moment
  // long gone is not refused while the option is read. The other reasons are checked here directly
  // from the refusal.
  const std::pair<MomentRefusal, int> messages[] = {{MomentRefusal::kNotAMoment, NEWYEAR_IDS_BAD_AT},
                                                    {MomentRefusal::kPassed, NEWYEAR_IDS_AT_PASSED},
                                                    {MomentRefusal::kSkipped, NEWYEAR_IDS_AT_SKIPPED},
                                                    {MomentRefusal::kTooFarAhead, NEWYEAR_IDS_AT_TOO_FAR}};
  for (const auto& [refusal, message] : messages) {
    EXPECT_EQ(MomentRefusalMessage(refusal), message) << static_cast<int>(refusal);
  }
}

TEST(WindowsYearSetting, MissingOrCorruptIsTheCelebratedYear) {
  // On this date the coming year is 2027, which no row stores as a number, so a fallback to it
  // cannot be mistaken for a stored year.
  const CalendarDate december{2026, 12, 31};
  struct Case {
    std::optional<std::string_view> stored;
    std::int32_t year;
    // Unusable text is stored again as "next", not as the year it resolved to, so the setting
    // keeps moving with the calendar. Spaces and capitals are not forgiven: " 2000" and "NEXT"
    // both fall back.
    std::string text;  // what the setting is stored as again
  };
  // clang-format off
  const Case cases[] = {
      {std::nullopt, 2027, "next"}, {"next", 2027, "next"}, {"2000", 2000, "2000"}, {"1000", 1000, "1000"},
      {"9999", 9999, "9999"},       {"999", 2027, "next"},  {"10000", 2027, "next"}, {"20x7", 2027, "next"},
      {"", 2027, "next"},           {" 2000", 2027, "next"}, {"NEXT", 2027, "next"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const YearSetting setting = ReadYearSetting(c.stored);
    EXPECT_EQ(SettingYear(setting, december), c.year) << c.stored.value_or("(none)");
    EXPECT_EQ(YearSettingText(setting), c.text) << c.stored.value_or("(none)");
    // Writing a setting and reading it back must give the same setting, or saving it unchanged
    // would alter it.
    EXPECT_EQ(ReadYearSetting(YearSettingText(setting)), setting);
  }
  // The coming year as --year next names it, within the years the show writes.
  const std::pair<CalendarDate, std::int32_t> nextYears[] = {
      {{2027, 1, 14}, 2027}, {{2027, 1, 15}, 2028}, {{9999, 12, 31}, 9999}, {{500, 6, 1}, 1000}};
  for (const auto& [today, year] : nextYears) {
    // A default YearSetting means the coming year. The result is held within 1000 to 9999, so the
    // year 500 gives 1000 and the last day of 9999 stays at 9999.
    EXPECT_EQ(SettingYear(YearSetting{}, today), year) << today.year << "-" << today.month << "-" << today.day;
  }
}

// __int128 is not standard C++, and __extension__ keeps a pedantic build from warning about it.
__extension__ using Exact = __int128;  // the product of a count and 10^9, beyond 64 bits

TEST(WindowsClock, CountsAreExactNanosecondsAndTicksBeginOnTime) {
  // The first rate gives exactly 100 ns a count, the second does not divide a second evenly, and
  // the last is faster than one count per nanosecond.
  const std::int64_t frequencies[] = {10000000, 3579545, 1000000000, 2405999999};
  for (const std::int64_t f : frequencies) {
    // The last count whose nanoseconds still fit in 64 bits (about 292 years).
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // Up to 10^9 counts a second this is one count short of 9223372036 whole seconds, so both the
    // count and its nanoseconds fit. At a faster rate the nanoseconds are fewer than the counts,
    // so the largest count itself is the limit.
    const std::int64_t longest = f <= kNanosecondsPerSecond ? (kMax / kNanosecondsPerSecond - 1) * f + (f - 1) : kMax;
    for (const std::int64_t counts : {std::int64_t{0}, f - 1, f, std::int64_t{123456789012345}, longest}) {
      // The division drops the fraction. At 3579545 counts a second, f - 1 counts are 999999720.6
      // ns and must give 999999720.
      const Exact exact = static_cast<Exact>(counts) * kNanosecondsPerSecond / f;
      EXPECT_TRUE(static_cast<Exact>(CountsToNanoseconds(counts, f)) == exact) << f << " " << counts;
    }
  }
  // The wait ends where the asked tick begins, from anywhere inside the tick before, and is 0 once it has.
  for (const std::int64_t tick : {std::int64_t{1}, std::int64_t{57}, std::int64_t{1} << 33}) {
    // Tick 2^33 lies beyond the 32-bit reading, which wraps to 0 there. The wait must therefore be
    // worked out from the difference between the readings and not from their size.
    const std::int64_t begins = TickStart(tick);
    for (const std::int64_t now : {TickStart(tick - 1), begins - 1, (TickStart(tick - 1) + begins) / 2}) {
      EXPECT_EQ(now + NanosecondsUntilTick(TickReading(tick), now), begins) << tick;
    }
    EXPECT_EQ(NanosecondsUntilTick(TickReading(tick), begins), 0);
    // A tick already past asks for no wait. Taking it for a tick still to come would mean waiting
    // for almost the whole 32-bit range.
    EXPECT_EQ(NanosecondsUntilTick(TickReading(tick - 1), begins), 0);
  }
}

}  // namespace
}  // namespace newyear
