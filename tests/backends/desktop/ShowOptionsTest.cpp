// newyear-show's command line: what each argument list asks for, the window
// ids xscreensaver and xwininfo write, and where the show then draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/desktop/ShowOptions.h"

namespace newyear {
namespace {

// Puts the program name at index 0, as main would receive it. The pointers refer to the strings in
// args, which outlive the call. No null pointer ends the array, so the parser has to go by the
// count.
CommandLine Parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"newyear-show"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// An id is accepted when the whole text is a number from 1 to 4294967295, in decimal or in hex
// after 0x or 0X. The limits are tested on both sides: 0xFFFFFFFF passes, while 0x100000000 is one
// too large and must not wrap to 0. Signs, blanks and trailing characters are refused rather than
// skipped.
TEST(ShowCommandLine, WindowIds) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> id;
  };
  const Case cases[] = {
      {"12", 12},
      {"4194311", 4194311},
      {"0x400007", 0x400007},
      {"0X2A00007", 0x2A00007},
      {"0xabcDEF", 0xABCDEF},
      {"4294967295", 4294967295U},
      {"0xFFFFFFFF", 0xFFFFFFFFU},
      {"007", 7},  // decimal, as xscreensaver's %d writes it; never octal
      {"", std::nullopt},
      {"0", std::nullopt},  // None
      {"0x0", std::nullopt},
      {"0x", std::nullopt},
      {"x12", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"12a", std::nullopt},
      {"0x12g", std::nullopt},
      {"1e6", std::nullopt},
      {"4294967296", std::nullopt},
      {"0x100000000", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  // Compares optionals, so a refused text must yield no value at all. An id of 0 would not equal
  // nullopt and would fail.
  for (const Case& c : cases) EXPECT_EQ(ParseWindowId(c.text), c.id) << "'" << c.text << "'";
}

// A command line ends in one of three ways: the show runs with status 0 and no text, a text is
// printed with status 0 and no show, or an error line comes with status 2. Conflicts are refused
// in either order of the options, as with -f before --root and --fullscreen after --window-id.
TEST(ShowCommandLine, WhatEachArgumentListAsksFor) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool run;
    int status;
    const char* output;  // part of what goes to standard output ("" for nothing)
    const char* error;   // part of the error line ("" for none)
  };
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
      {"root with a window id", {"-root", "-window-id", "5"}, false, 2, "", "choose one window"},
      {"control characters kept on one line", {"--a\nb\x1b"}, false, 2, "", "--a\\nb\\x1B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = Parse(c.args);
    EXPECT_EQ(line.run, c.run);
    EXPECT_EQ(line.status, c.status);
    // The empty string needs its own branch: find("") succeeds in any text, so it would not notice
    // unwanted output.
    if (c.output[0] == '\0') {
      EXPECT_EQ(line.output, "");
    } else {
      EXPECT_NE(line.output.find(c.output), std::string::npos) << line.output;
    }
    if (c.status == 0) {
      EXPECT_EQ(line.error, "");
    } else {
      // rfind with position 0 can match only at the very start, so this checks the prefix.
      EXPECT_EQ(line.error.rfind("newyear-show: ", 0), 0U) << line.error;
      // An empty expected part matches any text. The "-rot" case relies on this and leaves the
      // wording open, while the prefix and the hint are still checked.
      EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
      EXPECT_NE(line.error.find("(see --help)"), std::string::npos) << line.error;
      // An argument is quoted back in the message, so its line feed and escape byte must appear as
      // the visible text \n and \x1B. Raw bytes would split the line or reach the terminal as
      // control codes.
      EXPECT_EQ(line.error.find_first_of("\n\r\x1b"), std::string::npos) << "one line: " << line.error;
    }
  }
}

// Follows an argument list through both steps: parsing gives the options, then ChooseWindow
// combines them with the screensaver's variable. The variable matters only with --root. Without it
// the show keeps its own window, and an explicit --window-id wins, so 77 is chosen over 0x2a00007.
TEST(ShowCommandLine, WhereTheShowDraws) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* xscreensaverWindow;  // nullptr: unset
    // Empty when the variable holds something that is not a window id. That is an error, not a
    // reason to fall back to the root window.
    std::optional<WindowRequest> request;
  };
  const WindowRequest own{};
  const WindowRequest fullscreen{WindowKind::kOwnWindow, true, 0};
  const WindowRequest root{WindowKind::kRootWindow, false, 0};
  const Case cases[] = {
      {"own window", {}, nullptr, own},
      {"own window, whatever the screensaver's variable says", {}, "0x2a00007", own},
      {"fullscreen", {"-f"}, nullptr, fullscreen},
      {"root window", {"--root"}, nullptr, root},
      {"root window when the variable is empty", {"--root"}, "", root},
      {"screensaver's window in hex", {"--root"}, "0x2a00007", WindowRequest{WindowKind::kForeignWindow, false, 0x2a00007}},
      {"screensaver's window in decimal", {"-root"}, "44040199", WindowRequest{WindowKind::kForeignWindow, false, 44040199}},
      {"screensaver's window not a number", {"--root"}, "window", std::nullopt},
      {"a given window", {"--window-id", "0x400007"}, nullptr, WindowRequest{WindowKind::kForeignWindow, false, 0x400007}},
      {"a given window before the variable", {"--window-id", "77"}, "0x2a00007", WindowRequest{WindowKind::kForeignWindow, false, 77}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = Parse(c.args);
    ASSERT_TRUE(line.run) << line.error;
    // The variable's value is passed in as an argument, so the cases need not change the process
    // environment.
    const WindowChoice choice = ChooseWindow(line.options, c.xscreensaverWindow);
    EXPECT_EQ(choice.request, c.request);
    if (!c.request) {
      EXPECT_NE(choice.error.find("XSCREENSAVER_WINDOW"), std::string::npos) << choice.error;
    }
  }
}

}  // namespace
}  // namespace newyear
