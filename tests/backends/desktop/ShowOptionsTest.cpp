// newyear-show's command line: what each argument list asks for, the window
// ids xscreensaver and xwininfo write, and where the show then draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/desktop/ShowOptions.h"

namespace newyear {
namespace {

// Feeds argument lists and single texts to the option parsers and compares the results with tables
// of expected values. Parse turns a list into a CommandLine, whose outcome says whether to run,
// with what status and what to print, and whose options go on to ChooseWindow to settle which
// window is drawn in. Geometry takes a similar path: ParseGeometry reads the text and PlaceWindow
// turns it into a rectangle on a display. Displays and the screensaver's variable are passed in as
// plain values, so no window or environment is needed.
CommandLine Parse(const std::vector<std::string>& args) {
  // The first entry stands for the program's name, as in main's argv. The others point into the
  // strings of args, which outlive the call.
  std::vector<const char*> argv{"newyear-show"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Ids are 32-bit and not zero: 4294967295 is the largest one read, and one more is refused in
// decimal as in hex. Hex needs its prefix and at least one digit, and takes either case. 44040199
// and 0x2a00007, used further down, are the same id.
TEST(ShowCommandLine, WindowIds) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> id;
  };
  // clang-format off
  const Case cases[] = {
      {"12", 12},
      {"4194311", 4194311},
      {"0x400007", 0x400007},
      {"0X2A00007", 0x2A00007},
      {"0xabcDEF", 0xABCDEF},
      {"4294967295", 4294967295U},
      {"0xFFFFFFFF", 0xFFFFFFFFU},
      {"007", 7},  // decimal, as xscreensaver's %d writes it; never octal
      {"0", std::nullopt},  // None
      {"0x0", std::nullopt},
      {"0x", std::nullopt},
      {"x12", std::nullopt},
      {"0x12g", std::nullopt},
      {"4294967296", std::nullopt},
      {"0x100000000", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ParseWindowId(c.text), c.id) << "'" << c.text << "'";
}

// Spellings that are no number, wherever a window id or a geometry reads one.
TEST(ShowCommandLine, NoNumberIsReadWhereOneIsWanted) {
  // Several of these would get through strtol, which skips leading space, takes a sign and stops
  // at the first character that is no digit. The last one does not fit in 64 bits.
  const char* const spellings[] = {"", " 5", "5 ", "+5", "-5", "1e6", "12a", "99999999999999999999999"};
  struct Place {
    const char* name;
    // A plain function pointer is enough, as the lambdas below capture nothing. Each puts the
    // number in one place of a text that is otherwise valid.
    bool (*reads)(const std::string& number);
  };
  // clang-format off
  const Place places[] = {
      {"window id", [](const std::string& n) { return ParseWindowId(n).has_value(); }},
      {"width", [](const std::string& n) { return ParseGeometry(n + "x480").has_value(); }},
      {"height", [](const std::string& n) { return ParseGeometry("640x" + n).has_value(); }},
      {"left", [](const std::string& n) { return ParseGeometry("640x480+" + n + "+0").has_value(); }},
      {"top", [](const std::string& n) { return ParseGeometry("640x480+0+" + n).has_value(); }},
  };
  // clang-format on
  for (const Place& place : places) {
    // Shows first that the place accepts a good number. Without this, a mistake in the surrounding
    // text would make every refusal below pass for the wrong reason.
    ASSERT_TRUE(place.reads("5")) << place.name;
    for (const char* spelling : spellings) {
      EXPECT_FALSE(place.reads(spelling)) << place.name << ": '" << spelling << "'";
    }
  }
}

// Three outcomes are told apart: the show runs (true, 0), a text is printed and the program ends
// well (false, 0), or the arguments are refused (false, 2). A new row needs run and status from
// one of these, since the checks below choose by status what they expect of the error line.
TEST(ShowCommandLine, WhatEachArgumentListAsksFor) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool run;
    int status;
    const char* output;  // part of what goes to standard output ("" for nothing)
    const char* error;   // part of the error line ("" for none)
  };
  // clang-format off
  const Case cases[] = {
      {"no arguments", {}, true, 0, "", ""},
      {"fullscreen", {"--fullscreen"}, true, 0, "", ""},
      {"fullscreen, short", {"-f"}, true, 0, "", ""},
      {"root", {"--root"}, true, 0, "", ""},
      {"root, xscreensaver's old spelling", {"-root"}, true, 0, "", ""},
      {"window id in hex", {"--window-id", "0x2a00007"}, true, 0, "", ""},
      {"window id in decimal", {"--window-id=44040199"}, true, 0, "", ""},
      {"window id, xscreensaver's old spelling", {"-window-id", "0x2a00007"}, true, 0, "", ""},
      {"help", {"--help"}, false, 0, "--fullscreen", ""},
      {"help, short", {"-h"}, false, 0, "--window-id ID", ""},
      {"help wins over the rest", {"--root", "--help"}, false, 0, "Usage: newyear-show", ""},
      {"version", {"--version"}, false, 0, "newyear-show " NEWYEAR_VERSION "\n", ""},
      {"unknown option", {"--frobnicate"}, false, 2, "", "--frobnicate"},
      {"an argument", {"greeting"}, false, 2, "", "greeting"},
      {"a bundle that is not -root", {"-rot"}, false, 2, "", ""},
      {"window id missing", {"--window-id"}, false, 2, "", "--window-id"},
      {"window id empty", {"--window-id", ""}, false, 2, "", "is not a window id"},
      {"window id zero", {"--window-id", "0"}, false, 2, "", "'0' is not a window id"},
      {"window id not a number", {"--window-id", "0xzz"}, false, 2, "", "'0xzz' is not a window id"},
      {"window id too large", {"--window-id", "0x100000000"}, false, 2, "", "is not a window id"},
      {"fullscreen with root", {"-f", "--root"}, false, 2, "", "not with --root or --window-id"},
      {"fullscreen with a window id", {"--window-id", "5", "--fullscreen"}, false, 2, "", "not with --root"},
      {"root with a window id, as the preview starts a hack", {"-root", "-window-id", "5"}, true, 0, "", ""},
      {"year next", {"--year", "next"}, true, 0, "", ""},
      {"the last year counts, as the screensaver's settings add one", {"--year", "next", "--year", "2000"}, true, 0,
       "", ""},
      {"year not next", {"--year", "Next"}, false, 2, "", "or 'next', not 'Next'"},
      {"at midnight", {"--at", "00:00"}, true, 0, "", ""},
      {"at a date and time", {"--at", "2030-01-01T00:00:00"}, true, 0, "", ""},
      {"at no time", {"--at", "24:00"}, false, 2, "", "'24:00' is no time"},
      {"at an empty time", {"--at", ""}, false, 2, "", "'' is no time"},
      {"year empty", {"--year", ""}, false, 2, "", "not ''"},
      {"no start time in the window", {"--start-time", ""}, false, 2, "", "--start-time"},
      {"cycles", {"--cycles", "3"}, true, 0, "", ""},
      {"cycles zero", {"--cycles", "0"}, false, 2, "", "--cycles"},
      {"display", {"--display", "1", "-f"}, true, 0, "", ""},
      {"display not a number", {"--display", "first"}, false, 2, "", "--display"},
      {"geometry", {"--geometry", "640x480"}, true, 0, "", ""},
      {"geometry not one", {"--geometry", "640"}, false, 2, "", "'640' is no geometry"},
      {"geometry wider than the limit", {"--geometry", "16385x100"}, false, 2, "", "at most 16384"},
      {"geometry offset beyond the limit", {"--geometry", "640x480+99999999999999999999+0"}, false, 2, "",
       "at most 16384"},
      {"geometry at the limit", {"--geometry", "16384x16384-16384-16384"}, true, 0, "", ""},
      {"geometry of a given window", {"--window-id", "5", "--geometry", "640x480"}, false, 2, "",
       "for the show's own window"},
      {"display of the root window", {"--root", "--display", "0"}, false, 2, "", "for the show's own window"},
      {"control characters kept on one line", {"--a\nb\x1b"}, false, 2, "", "--a\\nb\\x1B"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine parsed = Parse(c.args);
    const ParseOutcome& line = parsed.outcome;
    EXPECT_EQ(line.run, c.run);
    EXPECT_EQ(line.status, c.status);
    // An empty expectation means that nothing at all is printed. It has its own branch because a
    // search for an empty string succeeds in any text.
    if (c.output[0] == '\0') {
      EXPECT_EQ(line.output, "");
    } else {
      EXPECT_NE(line.output.find(c.output), std::string::npos) << line.output;
    }
    if (c.status == 0) {
      EXPECT_EQ(line.error, "");
    } else {
      // Finding the prefix at position 0 means the line starts with it. A refusal also has to
      // point to --help, whatever its cause.
      EXPECT_EQ(line.error.rfind("newyear-show: ", 0), 0U) << line.error;
      EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
      EXPECT_NE(line.error.find("(see --help)"), std::string::npos) << line.error;
      // An argument quoted in the error could bring its own line breaks or escape characters, so
      // these must appear spelled out: a newline as \n and the escape character as \x1B.
      EXPECT_EQ(line.error.find_first_of("\n\r\x1b"), std::string::npos) << "one line: " << line.error;
    }
  }
}

// The order of precedence is a window id from the command line, then, if --root is given, the
// screensaver's variable, then the root window. The variable alone changes nothing, and an empty
// one counts as unset.
TEST(ShowCommandLine, WhereTheShowDraws) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* xscreensaverWindow;  // nullptr: unset
    std::optional<WindowRequest> request;
  };
  // A default request is the show's own window, not fullscreen, which is what an empty argument
  // list has to give.
  const WindowRequest own{};
  const WindowRequest fullscreen{WindowKind::kOwnWindow, true, 0};
  const WindowRequest root{WindowKind::kRootWindow, false, 0};
  // clang-format off
  const Case cases[] = {
      {"own window", {}, nullptr, own},
      {"own window, whatever the screensaver's variable says", {}, "0x2a00007", own},
      {"fullscreen", {"-f"}, nullptr, fullscreen},
      {"root window", {"--root"}, nullptr, root},
      {"root window when the variable is empty", {"--root"}, "", root},
      {"screensaver's window in hex", {"--root"}, "0x2a00007",
       WindowRequest{WindowKind::kForeignWindow, false, 0x2a00007}},
      {"screensaver's window in decimal", {"-root"}, "44040199",
       WindowRequest{WindowKind::kForeignWindow, false, 44040199}},
      {"screensaver's window not a number", {"--root"}, "window", std::nullopt},
      {"a given window", {"--window-id", "0x400007"}, nullptr,
       WindowRequest{WindowKind::kForeignWindow, false, 0x400007}},
      {"a given window before the variable", {"--window-id", "77"}, "0x2a00007",
       WindowRequest{WindowKind::kForeignWindow, false, 77}},
      {"the preview's pair: the given window wins", {"--root", "--window-id", "0x400007"}, "0x2a00007",
       WindowRequest{WindowKind::kForeignWindow, false, 0x400007}},
      {"the pair, xscreensaver's spelling", {"-window-id", "12", "-root"}, nullptr,
       WindowRequest{WindowKind::kForeignWindow, false, 12}},
      {"a display and a geometry", {"--display", "2", "--geometry", "640x480-0+5", "-f"}, nullptr,
       WindowRequest{WindowKind::kOwnWindow, true, 0, 2, WindowGeometry{640, 480, 0, 5, true, false}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = Parse(c.args);
    // Parsing succeeds in every row, also in the one with a bad variable, because the variable is
    // read only in the next step.
    ASSERT_TRUE(line.outcome.run) << line.outcome.error;
    // The variable's value is handed over as an argument, so the rows do not depend on the
    // environment the tests run in.
    const WindowChoice choice = ChooseWindow(line.options, c.xscreensaverWindow);
    EXPECT_EQ(choice.request, c.request);
    // The user did not type the bad value, so the message has to name the variable it came from.
    if (!c.request) {
      EXPECT_NE(choice.error.find("XSCREENSAVER_WINDOW"), std::string::npos) << choice.error;
    }
  }
}

// Both orders are tried, so that neither 'next' nor a number wins by its kind rather than by its
// place.
TEST(ShowCommandLine, TheLastYearGivenCounts) {
  EXPECT_EQ(Parse({"--root", "--year", "next", "--year", "2000"}).options.year, "2000");
  EXPECT_EQ(Parse({"--year", "2000", "--year", "next"}).options.year, "next");
  // A good year earlier in the list does not make up for a bad last one.
  EXPECT_EQ(Parse({"--year", "next", "--year", "1999x"}).outcome.status, 2);
}

// A size and a position may each be left out, but not both, and a position needs its two offsets.
// Width and height run from 1 to 16384.
TEST(WindowGeometry, X11Forms) {
  struct Case {
    const char* text;
    // The fields are width, height, the two offsets, and whether each offset counts from the right
    // or bottom edge. The sign is kept apart from the number because -0 and +0 are different
    // places: 800x600-0-0 gives offsets 0 and 0 with both flags set.
    std::optional<WindowGeometry> geometry;
  };
  // clang-format off
  const Case cases[] = {
      {"640x480", WindowGeometry{640, 480, std::nullopt, std::nullopt, false, false}},
      {"640X480", WindowGeometry{640, 480, std::nullopt, std::nullopt, false, false}},
      {"=800x600+10+20", WindowGeometry{800, 600, 10, 20, false, false}},
      {"800x600-0-0", WindowGeometry{800, 600, 0, 0, true, true}},
      {"800x600+0-30", WindowGeometry{800, 600, 0, 30, false, true}},
      {"+5+7", WindowGeometry{std::nullopt, std::nullopt, 5, 7, false, false}},
      {"1x1", WindowGeometry{1, 1, std::nullopt, std::nullopt, false, false}},
      {"16384x16384", WindowGeometry{16384, 16384, std::nullopt, std::nullopt, false, false}},
      {"16385x100", std::nullopt},
      {"0x480", std::nullopt},
      {"640x0", std::nullopt},
      {"640", std::nullopt},
      {"640x", std::nullopt},
      {"x480", std::nullopt},
      {"640x480+10", std::nullopt},
      {"640x480+10+", std::nullopt},
      {"640x480+10+20+30", std::nullopt},
      {"640*480", std::nullopt},
      {"=", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ParseGeometry(c.text), c.geometry) << "'" << c.text << "'";
}

// A minus offset is measured between the far edges of window and display: 640x480-10+20 on a width
// of 1920 gives 1920 - 640 - 10 = 1270. Without a position the window is centred, (1920 - 640) / 2
// = 640 and (1080 - 480) / 2 = 300.
TEST(WindowGeometry, PlacesOnTheDisplayAsX11Does) {
  struct Case {
    const char* text;
    ScreenRect display;
    ScreenRect place;
  };
  const ScreenRect first{0, 0, 1920, 1080};
  // This display starts to the right of the first, so its origin has to be added: +30 becomes
  // 1950, and -0 becomes 1920 + 1280 - 640 = 2560.
  const ScreenRect second{1920, 0, 1280, 1024};
  // Only its width and height show in the results, for a geometry that gives no size.
  const ScreenRect fallback{0, 0, 960, 720};
  // clang-format off
  const Case cases[] = {
      {"640x480+0+0", first, {0, 0, 640, 480}},
      {"640x480+30+40", first, {30, 40, 640, 480}},
      {"640x480-0-0", first, {1280, 600, 640, 480}},
      {"640x480-10+20", first, {1270, 20, 640, 480}},
      {"640x480", first, {640, 300, 640, 480}},  // centred
      {"+100+50", first, {100, 50, 960, 720}},   // the usual size
      {"640x480+30+40", second, {1950, 40, 640, 480}},
      {"640x480-0-0", second, {2560, 544, 640, 480}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The parsed geometry is dereferenced without a check, so every text in this table has to be
    // one that ParseGeometry accepts.
    EXPECT_EQ(PlaceWindow(*ParseGeometry(c.text), c.display, fallback), c.place) << c.text;
  }
}

// The wanted number is an index from 0 into the list, so with two displays 1 is the last one
// accepted. A number outside the list, a negative one included, is refused and not replaced by
// another display.
TEST(ChooseDisplay, FromTheDisplaysSdlLists) {
  struct Case {
    int wanted;
    std::vector<ScreenRect> displays;
    std::optional<int> index;
    const char* says;  // part of the refusal
  };
  // The refusal writes a display as size and origin, so the right one below reads
  // 2560x1440+1920+0.
  const ScreenRect xvfb{0, 0, 1920, 1280};
  const ScreenRect left{0, 0, 1920, 1080};
  const ScreenRect right{1920, 0, 2560, 1440};
  // clang-format off
  const Case cases[] = {
      {0, {xvfb}, 0, ""},
      {1, {xvfb}, std::nullopt, "--display 1: there is no such display; SDL lists 1 display (0: 1920x1280+0+0)"},
      {0, {left, right}, 0, ""},
      {1, {left, right}, 1, ""},
      {2, {left, right}, std::nullopt, "SDL lists 2 displays (0: 1920x1080+0+0, 1: 2560x1440+1920+0)"},
      {0, {}, std::nullopt, "SDL lists none"},
      {-1, {left}, std::nullopt, "--display -1"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The result holds either an index or a refusal, never both, and the branches below check the
    // two sides.
    const DisplayChoice choice = ChooseDisplay(c.wanted, c.displays);
    EXPECT_EQ(choice.index, c.index) << c.wanted << " of " << c.displays.size();
    if (c.index) {
      EXPECT_EQ(choice.refusal, "");
    } else {
      EXPECT_NE(choice.refusal.find(c.says), std::string::npos) << choice.refusal;
      // The list of displays has to fit on the same line, however many there are.
      EXPECT_EQ(choice.refusal.find('\n'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace newyear
