// newyear-render's command line read in-process: what each argument list
// parses into or how it is refused, and the outputs planned from the options
// (or the usage error that refuses them) before anything is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "backends/headless/RenderOptions.h"

namespace newyear {

// Checks the command line in three stages without starting the program: parsing into
// RenderOptions, planning the outputs, and checking that the planned destinations can be written.
// Parse() feeds ParseRenderCommandLine, Plan() passes the parsed options on to PlanOutputs, and
// the last test hands the plan to CheckOutputs. Refusals come back as values from the first two
// stages and as an OutputError from the third. GoogleTest finds this PrintTo through the namespace
// of RenderOptions and uses it to show options that differ.
void PrintTo(const RenderOptions& o, std::ostream* out) {
  *out << "{frames " << o.frames << ", from " << o.from << ", to " << o.to;
  for (const OutputKindRow& row : kOutputKindRows) {
    if (const auto& name = o.Output(row.kind)) *out << ", " << row.option << " '" << *name << "'";
  }
  *out << ", scale " << o.scale << (o.scaleGiven ? " given" : "") << ", aspect given " << o.aspectGiven
       << ", no aspect " << o.noAspect << ", year '" << o.year << "'}";
}

namespace {

namespace fs = std::filesystem;

// Puts the program name at index 0, as main would receive it, so argc is one more than the number
// of arguments. The pointers lead into args, which must stay alive during the call.
RenderCommandLine Parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"newyear-render"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return ParseRenderCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(RenderCommandLine, WhatEachArgumentListParsesInto) {
  struct Case {
    std::vector<std::string> args;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*expect)(RenderOptions&);  // the defaults changed to the expected options
  };
  // clang-format off
  const Case cases[] = {
      {{}, [](RenderOptions&) {}},
      {{"--frames", "10", "--raw", "r.raw"},
       [](RenderOptions& o) { o.frames = 10, o.Output(OutputKind::kRaw) = "r.raw"; }},
      // Decimal, never octal.
      {{"-n", "010", "--raw=-"}, [](RenderOptions& o) { o.frames = 10, o.Output(OutputKind::kRaw) = "-"; }},
      {{"--frames", "1000000000", "--from", "7", "--rgb", "c.rgb"},
       [](RenderOptions& o) { o.frames = 1000000000, o.from = 7, o.Output(OutputKind::kRgb) = "c.rgb"; }},
      {{"--from", "7", "--to", "9", "--rgb", "c.rgb"},
       [](RenderOptions& o) { o.from = 7, o.to = 9, o.Output(OutputKind::kRgb) = "c.rgb"; }},
      {{"--gif", "g.gif"}, [](RenderOptions& o) { o.Output(OutputKind::kGif) = "g.gif"; }},
      {{"--video", "v.mp4", "--scale", "2"},
       [](RenderOptions& o) { o.Output(OutputKind::kVideo) = "v.mp4", o.scale = 2, o.scaleGiven = true; }},
      {{"--frames", "2", "--png", "f%d.png", "--scale", "8", "--no-aspect"},
       [](RenderOptions& o) {
         // Giving a scale or an aspect option is recorded apart from its value, so the plan can
         // refuse one that no chosen output uses. --no-aspect sets both aspect flags, --aspect
         // only aspectGiven.
         o.frames = 2, o.Output(OutputKind::kPng) = "f%d.png", o.scale = 8, o.scaleGiven = true;
         o.aspectGiven = true, o.noAspect = true;
       }},
      {{"--gif", "g.gif", "--aspect"},
       [](RenderOptions& o) { o.Output(OutputKind::kGif) = "g.gif", o.aspectGiven = true; }},
      // Named, but empty: the plan refuses it.
      {{"--raw", ""}, [](RenderOptions& o) { o.Output(OutputKind::kRaw) = ""; }},
      {{"--gif", "g.gif", "--year", "2027"},
       [](RenderOptions& o) { o.Output(OutputKind::kGif) = "g.gif", o.year = "2027"; }},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " '" + a + "'";
    SCOPED_TRACE("arguments:" + shown);
    const RenderCommandLine parsed = Parse(c.args);
    ASSERT_TRUE(parsed.outcome.run) << parsed.outcome.error;
    // Starts from the defaults, so each row states just what its arguments change, and the first
    // row, without arguments, expects the defaults themselves.
    RenderOptions expected;
    c.expect(expected);
    EXPECT_EQ(parsed.options, expected);
  }
}

// Covers the command lines after which nothing is rendered: help and version end with status 0 and
// text in output, refusals with status 2 and text in error. Help wins even after a valid output
// option, as in "--raw r.raw --help".
TEST(RenderCommandLine, HelpVersionAndRefusalsEndAtOnce) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* text;  // part of the output (status 0) or of the error line
  };
  // clang-format off
  std::vector<Case> cases = {
      {{"--help"}, 0, "--frames"},
      {{"-h"}, 0, "64,000 palette-index bytes"},
      {{"--raw", "r.raw", "--help"}, 0, "Usage: newyear-render"},
      {{"--version", "--gif", "g.gif"}, 0, "newyear-render " NEWYEAR_VERSION "\n"},
      {{"--frames"}, 2, "--frames"},
      {{"--gif", "g.gif", "--aspect", "--no-aspect"}, 2, "excludes"},
      {{"--gif", "g.gif", "--frames", "3", "--to", "3"}, 2, "--frames excludes --to"},
      {{"--frames", "2", "--gif"}, 2, "--gif"},
      {{"--frames", "2", "--rgb"}, 2, "--rgb"},
      {{"--frames", "10", "--raw", "r.raw", "--bogus"}, 2, "--bogus"},
      {{"--frames", "10", "--raw", "r.raw", "stray"}, 2, "stray"},
      {{"-x"}, 2, "-x"},
      {{"--raw", "-", "--year"}, 2, "--year"},
      {{"--raw", "-", "--year", "2027", "--year", "2028"}, 2, "--year"},
      // An empty time is no time, as the window says too.
      {{"--raw", "-", "--start-time", "2026-12-31T23:59", "--at", ""}, 2, "'' is no time"},
      {{"--raw", "-", "--at", ""}, 2, "'' is no time"},
      {{"--raw", "-", "--start-time", ""}, 2, "--start-time"},
      {{"--raw", "-", "--start-time", "12:00"}, 2, "--start-time"},
      {{"--raw", "-", "--start-time", "2026-12-31T23:59", "--at", "24:00"}, 2, "'24:00' is no time"},
      {{"--gif", "g\x1b[2Jg", "--bogus\n"}, 2, "--bogus\\n"},  // one line whatever the arguments hold
  };
  // clang-format on
  // Values each option refuses, named in its refusal. Counts are decimal
  // digits within their range; a year is four of them, from 1000 to 9999.
  struct Refused {
    // Serves both as the argument before the value and as the text the refusal must contain.
    const char* option;
    std::vector<const char*> values;
  };
  // clang-format off
  const Refused refused[] = {
      {"--frames", {"0", "-4", "abc", "2.5", "", "1000000001"}},
      {"--from", {"0", "-1", "1e3", "1000000001"}},
      {"--to", {"0", "x", "1000000001"}},
      {"--scale", {"0", "9", "big"}},
      {"--year", {"999", "0999", "10000", "+2027", "20x7", ""}},
  };
  // clang-format on
  for (const Refused& r : refused) {
    // Each value becomes a row of its own behind a valid --gif, so that the value is what gets
    // refused. The upper bounds lie just past the accepted ones: 1000000000 frames and scale 8
    // parse in the test above, 1000000001 and 9 do not.
    for (const char* value : r.values) cases.push_back({{"--gif", "g.gif", r.option, value}, 2, r.option});
  }
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " '" + a + "'";
    SCOPED_TRACE("arguments:" + shown);
    const ParseOutcome line = Parse(c.args).outcome;
    EXPECT_FALSE(line.run);
    EXPECT_EQ(line.status, c.status);
    // Exactly one of the two texts is filled, and the other must be empty.
    if (c.status == 0) {
      EXPECT_NE(line.output.find(c.text), std::string::npos) << line.output;
      EXPECT_EQ(line.error, "");
    } else {
      EXPECT_EQ(line.output, "");
      EXPECT_EQ(line.error.rfind("newyear-render: ", 0), 0U) << line.error;
      EXPECT_NE(line.error.find(c.text), std::string::npos) << line.error;
      EXPECT_NE(line.error.find("(see --help)"), std::string::npos) << line.error;
      // Arguments quoted in the refusal must have their control characters written out: the row
      // with a line break after --bogus expects a backslash and an n in its place.
      EXPECT_EQ(line.error.find_first_of("\n\r\x1b"), std::string::npos) << "one line: " << line.error;
    }
  }
}

// Plans made in a folder of their own, where the names of the cases lead.
class PlanOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "newyear-plan-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // Saved before the change, so that TearDown can go back. The current folder belongs to the
    // whole process, and the relative names in the cases, as well as "." below, depend on it.
    previous_ = fs::current_path();
    fs::current_path(folder_);
  }
  void TearDown() override {
    // Leaves the folder before deleting it, so that the process is not left in a directory that is
    // gone.
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  static PlannedOutputs Plan(const std::vector<std::string>& args) {
    const RenderCommandLine parsed = Parse(args);
    // Not a fatal check, because GoogleTest's ASSERT macros need a function returning void, and
    // this one returns the plan.
    EXPECT_TRUE(parsed.outcome.run) << parsed.outcome.error;
    // A fixed date keeps the plans the same on whatever day the test runs.
    return PlanOutputs(parsed.options, CalendarDate{2026, 12, 24});
  }

  fs::path folder_;
  fs::path previous_;
};

// All these command lines parse; it is the plan that refuses them. Range rows sit on the edge: 11
// frames from 999999991 would end at 1000000001, one past the last, and --from 236 starts after
// the 235 frames a GIF gets by default. Destinations are compared by the file they lead to and not
// by spelling, so "same" clashes with "./same". A PNG pattern is tried against the frames in
// range: "f%02d.x" gives f07.x for frame 7.
TEST_F(PlanOutputsTest, UsageErrorsRefuseTheOptionsBeforeAnyFile) {
  struct Case {
    std::vector<std::string> args;
    // A part of the message is enough, so rows that repeat a refusal for another option give a
    // shorter piece of it.
    const char* error;
  };
  // clang-format off
  const Case cases[] = {
      {{}, "choose at least one output: --raw, --rgb, --gif, --png or --video"},
      {{"--frames", "5"}, "choose at least one output"},
      {{"--frames", "5", "--raw", ""}, "--raw: an empty name names no file"},
      {{"--frames", "5", "--gif", "g.gif", "--png", ""}, "--png: an empty name names no file"},
      {{"--raw", "r.raw"}, "--frames or --to is required, except with --gif or --video (one show cycle)"},
      {{"--rgb", "c.rgb"}, "--frames or --to is required"},
      {{"--png", "f%d.png"}, "--frames or --to is required"},
      {{"--video", "greeting.avi"}, "--video 'greeting.avi': the name must end in .mp4, .webm or .mkv"},
      {{"--video", "greeting"}, "the name must end in .mp4, .webm or .mkv"},
      {{"--video", "-"}, "--video '-': the name must end in .mp4, .webm or .mkv"},
      {{"--to", "5", "--from", "6", "--gif", "g.gif", "--raw", "r.raw"}, "--from 6 is after the last frame 5"},
      {{"--from", "999999991", "--frames", "11", "--raw", "r.raw"},
       "--from 999999991 and --frames 11 go past frame 1000000000, the last one rendered"},
      {{"--from", "236", "--gif", "g.gif"}, "--from 236 is after the last frame 235"},
      {{"--frames", "2", "--raw", "r.raw", "--scale", "2"},
       "--scale, --aspect and --no-aspect apply to --gif, --png and --video output only"},
      {{"--frames", "2", "--raw", "r.raw", "--aspect"}, "apply to --gif, --png and --video output only"},
      {{"--frames", "2", "--rgb", "c.rgb", "--no-aspect"}, "apply to --gif, --png and --video output only"},
      {{"--frames", "2", "--raw", "r.raw", "--rgb", "c.rgb", "--scale", "2"}, "apply to --gif, --png and --video"},
      {{"--frames", "3", "--raw", "r.raw", "--video", "v.mov"}, "--video 'v.mov': the name must end in .mp4"},
      {{"--frames", "2", "--png", "frame.png"}, "has no conversion"},
      {{"--frames", "2", "--png", "f%d-%d.png"}, "has more than one conversion"},
      {{"--frames", "2", "--png", "f%s.png"}, "not an integer one"},
      {{"--frames", "2", "--png", "f%ld.png"}, "length modifier"},
      {{"--frames", "2", "--png", "f%"}, "incomplete conversion"},
      {{"--frames", "2", "--raw", "-", "--gif", "/dev/fd/1"},
       "--raw '-' and --gif '/dev/fd/1' name the same destination"},
      {{"--frames", "2", "--raw", "same", "--rgb", "./same"},
       "--raw 'same' and --rgb './same' name the same destination"},
      {{"--frames", "2", "--gif", "/dev/stdout", "--video", "-.mp4", "--raw", "/proc/self/fd/1"},
       "--raw '/proc/self/fd/1' and --gif '/dev/stdout' name the same destination"},
      {{"--frames", "3", "--png", "f%d.raw", "--raw", "f2.raw"},
       "--png 'f%d.raw' names 'f2.raw' for frame 2, the destination of --raw 'f2.raw'"},
      {{"--frames", "30", "--png", "./f%02d.x", "--gif", "f07.x"},
       "names './f07.x' for frame 7, the destination of --gif 'f07.x'"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " '" + a + "'";
    SCOPED_TRACE("arguments:" + shown);
    const PlannedOutputs planned = Plan(c.args);
    // A refusal leaves the plan empty and puts its reason in usageError; an accepted command line
    // does the reverse.
    EXPECT_FALSE(planned.plan.has_value());
    EXPECT_NE(planned.usageError.find(c.error), std::string::npos) << planned.usageError;
    EXPECT_TRUE(fs::is_empty(folder_)) << "nothing is made while planning";
  }
}

// Frame counts turn into inclusive ranges: 9 frames from 9 end at 9 + 9 - 1 = 17, and 10 from
// 999999991 end exactly at 1000000000. Without --frames or --to, a GIF or video runs to frame 235
// even when --from moves the start. The writers come in the order raw, rgb, video, gif, however
// the arguments were ordered. In the last row the pattern makes only f1.raw, so f2.raw is no
// clash, unlike the three-frame row in the test above.
TEST_F(PlanOutputsTest, ThePlanHoldsTheFramesTheYearAndEveryOutputInOrder) {
  struct Case {
    std::vector<std::string> args;
    // Holds the first frame, the last frame and the year, which is 2000 in the rows without
    // --year.
    RenderRange range;
    std::vector<std::string> outputs;  // "option name" of each writer but the PNG files, in the order run
    std::string pattern;               // "" for no PNG files
    // Holds the scale and whether the aspect is applied: 1 and true unless options say otherwise.
    ScaleOptions scale;
  };
  // clang-format off
  const Case cases[] = {
      {{"--frames", "5", "--raw", "r.raw"}, {1, 5, 2000}, {"--raw r.raw"}, "", {1, true}},
      {{"--gif", "g.gif"}, {1, 235, 2000}, {"--gif g.gif"}, "", {1, true}},
      {{"--video", "v.webm", "--from", "100"}, {100, 235, 2000}, {"--video v.webm"}, "", {1, true}},
      {{"--frames", "9", "--from", "9", "--png", "s/f%03d.png", "--scale", "3", "--no-aspect"},
       {9, 17, 2000}, {}, "s/f%03d.png", {3, false}},
      {{"--from", "9", "--to", "9", "--raw", "r.raw"}, {9, 9, 2000}, {"--raw r.raw"}, "", {1, true}},
      {{"--from", "999999991", "--frames", "10", "--raw", "r.raw"}, {999999991, 1000000000, 2000}, {"--raw r.raw"}, "",
       {1, true}},
      {{"--to", "300", "--gif", "g.gif"}, {1, 300, 2000}, {"--gif g.gif"}, "", {1, true}},
      {{"--gif", "g.gif", "--video", "v.mkv", "--rgb", "c.rgb", "--raw", "-", "--frames", "40", "--year", "2027"},
       {1, 40, 2027}, {"--raw -", "--rgb c.rgb", "--video v.mkv", "--gif g.gif"}, "", {1, true}},
      // Two names of one file are each replaced on their own, as are frames the pattern never reaches.
      {{"--frames", "1", "--png", "f%d.raw", "--raw", "f2.raw"}, {1, 1, 2000}, {"--raw f2.raw"}, "f%d.raw", {1, true}},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " '" + a + "'";
    SCOPED_TRACE("arguments:" + shown);
    const PlannedOutputs planned = Plan(c.args);
    // Fatal, since the plan is dereferenced just below.
    ASSERT_TRUE(planned.plan.has_value()) << planned.usageError;
    EXPECT_EQ(planned.usageError, "");
    const OutputPlan& plan = *planned.plan;
    EXPECT_EQ(plan.range.first, c.range.first);
    EXPECT_EQ(plan.range.last, c.range.last);
    EXPECT_EQ(plan.range.year, c.range.year);
    std::vector<std::string> outputs;
    for (const NamedOutput& output : plan.outputs) {
      outputs.push_back(std::string(output.option) + " " + output.destination.Path());
    }
    EXPECT_EQ(outputs, c.outputs);
    // The pattern is optional, and a plan without PNG files is compared as an empty text.
    EXPECT_EQ(plan.pattern ? plan.pattern->Text() : "", c.pattern);
    EXPECT_EQ(plan.scale.scale, c.scale.scale);
    EXPECT_EQ(plan.scale.aspect, c.scale.aspect);
    EXPECT_TRUE(fs::is_empty(folder_)) << "nothing is made while planning";
  }
}

// Planning accepts names that cannot be written, and CheckOutputs then refuses them. A PNG pattern
// is reported by the name of its first frame: f1.png by default, f2.png with --from 2.
TEST_F(PlanOutputsTest, DestinationsAreCheckedBeforeTheFirstFrame) {
  // A relative name, which lands in the test's own folder because SetUp made that the current one.
  fs::create_directory("taken");
  struct Case {
    std::vector<std::string> args;
    const char* error;  // "" when every output can be written
  };
  // clang-format off
  const Case cases[] = {
      {{"--frames", "2", "--raw", "r.raw", "--png", "f%d.png"}, ""},
      {{"--frames", "2", "--raw", "missing/r.raw"},
       "cannot create 'missing/r.raw': the folder 'missing' does not exist"},
      {{"--frames", "2", "--gif", "taken"}, "cannot write 'taken': Is a directory"},
      {{"--frames", "2", "--png", "missing/f%d.png"}, "cannot create 'missing/f1.png'"},
      {{"--frames", "2", "--from", "2", "--png", "taken/../missing/f%d.png"},
       "cannot create 'taken/../missing/f2.png'"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " '" + a + "'";
    SCOPED_TRACE("arguments:" + shown);
    const PlannedOutputs planned = Plan(c.args);
    ASSERT_TRUE(planned.plan.has_value()) << planned.usageError;
    // Stays empty when nothing is thrown, so one variable serves the row that must pass and the
    // rows that must fail.
    std::string error;
    try {
      CheckOutputs(*planned.plan);
    } catch (const OutputError& e) {
      error = e.what();
    }
    if (c.error[0] == '\0') {
      EXPECT_EQ(error, "");
    } else {
      // Compares the start of the message only, so a row may leave out the reason that follows the
      // name.
      EXPECT_EQ(error.rfind(c.error, 0), 0U) << error;
    }
    // Iterating over "." yields paths that begin with "./". Comparing the whole list shows that no
    // output, temporary file or missing folder was created, and with one expected entry the order
    // of iteration does not matter.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator("."), fs::directory_iterator()),
              std::vector<fs::path>{"./taken"})
        << "nothing is made while checking";
  }
}

}  // namespace
}  // namespace newyear
