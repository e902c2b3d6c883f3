// newyear-render as a user runs it: the outputs it writes, and every way it
// refuses or fails: the message, the exit code (2 for usage errors), and no
// file left behind under the final name or a temporary one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ExportReadBack.h"
#include "RenderCli.h"
#include "cli/ConsoleText.h"
#include "machine/Platform.h"

namespace newyear::testing {
namespace {

// --- usage errors ----------------------------------------------------------

struct UsageCase {
  const char* name;
  // Reaches the program split as a shell would split it: the single quotes around a pattern such
  // as 'f%d-%d.png' are not part of the name.
  const char* arguments;
  const char* message;  // part of what stderr must say
};

// Most rows name an output that would be valid alone, so a refusal that came late would leave a
// file behind. The frame limit is tested just past its edge: from 999999999, three frames would
// end at 999999999 + 3 - 1 = 1000000001, one beyond the last. The folder is not emptied between
// rows, so a leftover also fails the rows after it.
TEST_F(RenderCli, UsageErrorsExitWithTwoAndWriteNothing) {
  // RenderOptionsTest reads and plans every argument list in-process; these
  // rows show that each kind of refusal ends the program with status 2 and
  // no file: the parser's, the plan's own and the PNG pattern's.
  // clang-format off
  const UsageCase cases[] = {
      {"unknown option", "--frobnicate --gif g.gif", "--frobnicate"},
      {"option without its value", "--frames 2 --gif", "--gif"},
      {"no output", "--frames 5", "choose at least one output"},
      {"from after the last frame", "--to 5 --from 6 --gif g.gif --raw r.raw", "--from 6 is after the last frame 5"},
      {"a count and a last frame", "--frames 5 --to 6 --raw r.raw", "--frames excludes --to"},
      {"a count past the last frame there is", "--from 999999999 --frames 3 --raw r.raw",
       "--from 999999999 and --frames 3 go past frame 1000000000"},
      {"video of an unknown kind", "--video greeting.avi",
       "--video 'greeting.avi': the name must end in .mp4, .webm or .mkv"},
      {"pattern with two conversions", "--frames 2 --png 'f%d-%d.png'", "has more than one conversion"},
  };
  // clang-format on
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = Render(c.arguments);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("newyear-render: "), std::string::npos) << result.err;
    // Standard output can itself be a destination for frames, so a refusal must put its words on
    // stderr alone.
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(FilesIn(folder_).empty()) << FilesIn(folder_).size() << " files left";
  }
}

TEST_F(RenderCli, HelpNamesEveryOption) {
  const RunResult result = Render("--help");
  EXPECT_EQ(result.exitCode, 0);
  // An option added to the program has to be added here by hand. The search is for plain
  // substrings, yet --no-aspect cannot stand in for --aspect, because the two dashes must come
  // directly before the word.
  for (const char* option : {"--frames", "--from", "--to", "--raw", "--rgb", "--gif", "--png", "--video", "--scale",
                             "--aspect", "--no-aspect", "--version"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
}

TEST_F(RenderCli, HelpIsWrappedToTheTerminalOrToEightyColumns) {
  struct WidthCase {
    const char* name;
    // In the terminal rows the inner single quotes leave "$R" to the shell that script starts, so
    // R must be in the environment. The tr removes the carriage returns a terminal puts before
    // each newline, which would otherwise lengthen every line.
    const char* command;
    std::size_t width;
  };
  // script(1) gives the renderer a terminal of its own, of the columns stty sets.
  // clang-format off
  const WidthCase cases[] = {
      {"a pipe", "\"$R\" --help | cat", 80},
      {"a terminal of 60 columns", "script -qec 'stty cols 60; \"$R\" --help' /dev/null | tr -d '\\r'", 60},
      {"a terminal of 120 columns", "script -qec 'stty cols 120; \"$R\" --help' /dev/null | tr -d '\\r'", 120},
  };
  // clang-format on
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = Shell(c.command);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Stays 0 when no line comes before the examples, and the lower bound below then fails.
    std::size_t widest = 0;
    std::istringstream lines(result.out);
    // The examples stand as they are written, to be copied.
    for (std::string line; std::getline(lines, line) && line != "Examples:";) {
      widest = std::max(widest, CharacterCount(line));
    }
    EXPECT_LE(widest, c.width) << result.out;
    // Together with the upper bound this leaves a window of twelve widths: 69 to 80 for the pipe,
    // 49 to 60 and 109 to 120 for the terminals. A help text wrapped at one fixed width would fail
    // at least one row.
    EXPECT_GT(widest, c.width - 12) << "the width left unused:\n" << result.out;
    EXPECT_NE(result.out.find("  -n, --frames N "), std::string::npos) << result.out;
  }
}

TEST_F(RenderCli, VersionIsTheProjectsAndRendersNothing) {
  const RunResult result = Render("--version --gif g.gif");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Compared whole, newline included, so that scripts can read the line. The std::string is needed
  // because two string literals cannot be joined with a plus.
  EXPECT_EQ(result.out, std::string("newyear-render ") + NEWYEAR_VERSION + "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(FilesIn(folder_).empty());
}

// --- failures while writing --------------------------------------------------

struct FailureCase {
  const char* name;
  const char* command;  // shell; "$R" is the renderer
  const char* message;
  // Compared with the complete listing of the folder, so a file the command itself makes, such as
  // blocker or null.mkv, has to be named here.
  std::vector<std::string> filesLeft;  // besides those the case made itself
};

// Ignoring XFSZ is inherited by the renderer, so a write past ulimit -f fails with an error it can
// report instead of killing it. Ten raw frames are 640000 bytes against a limit of 64 KiB, so that
// row is sure to hit it. The limit applies to files and not to pipes: in the row with both outputs
// only the GIF runs out. The pipe rows set pipefail because the status would otherwise be that of
// wc, which succeeds.
TEST_F(RenderCli, FailuresExitNonZeroAndLeaveNoFile) {
  // clang-format off
  const FailureCase cases[] = {
      {"gif into a missing folder", "\"$R\" --frames 3 --gif missing/g.gif", "cannot create 'missing/g.gif'", {}},
      {"png into a missing folder", "\"$R\" --frames 3 --png 'missing/f%d.png'", "cannot create 'missing/f1.png'",
       {}},
      {"raw into a missing folder", "\"$R\" --frames 3 --raw missing/r.raw", "cannot create 'missing/r.raw'", {}},
      {"gif under a file", "echo x >blocker; \"$R\" --frames 3 --gif blocker/g.gif", "cannot create 'blocker/g.gif'",
       {"blocker"}},
      {"gif into a read-only file system", "\"$R\" --frames 3 --gif /proc/g.gif", "cannot create '/proc/g.gif'", {}},
      {"one failing output takes the others with it", "\"$R\" --frames 3 --raw r.raw --gif missing/g.gif",
       "cannot create 'missing/g.gif'", {}},
      {"disk full while writing a gif", "trap '' XFSZ; ulimit -f 64; \"$R\" --gif g.gif", "cannot write 'g.gif'", {}},
      {"disk full while writing a png", "trap '' XFSZ; ulimit -f 1; \"$R\" --frames 2 --png 'f%d.png' --scale 4",
       "cannot write 'f1.png'", {}},
      {"disk full while writing raw frames", "trap '' XFSZ; ulimit -f 64; \"$R\" --frames 10 --raw r.raw",
       "cannot write 'r.raw'", {}},
      {"disk full in a gif next to raw frames",
       "set -o pipefail; trap '' XFSZ; ulimit -f 400; \"$R\" --frames 235 --raw - --gif g.gif | wc -c",
       "cannot write 'g.gif'", {}},
      {"broken pipe for raw frames", "set -o pipefail; \"$R\" --frames 300 --raw - | head -c 1000 | wc -c",
       "cannot write '-'", {}},
      {"broken pipe for a gif", "set -o pipefail; \"$R\" --gif - | head -c 1000 | wc -c", "cannot write '-'", {}},
      {"broken pipe for rgb frames", "set -o pipefail; \"$R\" --frames 300 --rgb - | head -c 1000 | wc -c",
       "cannot write '-'", {}},
      {"rgb into a missing folder", "\"$R\" --frames 3 --rgb missing/c.rgb", "cannot create 'missing/c.rgb'", {}},
      {"video into a missing folder", "\"$R\" --frames 3 --video missing/v.mp4", "cannot create 'missing/v.mp4'",
       {}},
      {"video to a device", "ln -s /dev/null null.mkv; \"$R\" --frames 3 --video null.mkv",
       "cannot write 'null.mkv': a video needs a regular file to itself (its index is written last)", {"null.mkv"}},
      {"disk full while writing an mp4", "trap '' XFSZ; ulimit -f 200; \"$R\" --video v.mp4", "cannot write 'v.mp4'",
       {}},
      {"disk full while writing a webm", "trap '' XFSZ; ulimit -f 200; \"$R\" --video v.webm",
       "cannot write 'v.webm'", {}},
      {"disk full while writing a lossless video", "trap '' XFSZ; ulimit -f 400; \"$R\" --video v.mkv",
       "cannot write 'v.mkv'", {}},
      {"one failing output takes the video with it", "\"$R\" --frames 3 --video v.webm --gif missing/g.gif",
       "cannot create 'missing/g.gif'", {}},
  };
  // clang-format on
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row compares the full listing, so the blocker of one row would fail the next if it
    // stayed.
    work_.Empty();
    const RunResult result = Shell(c.command);
    EXPECT_NE(result.exitCode, 0) << result.err;
    // Status 2 is kept for usage errors; a caller can tell a bad command line from a failed write
    // by it.
    EXPECT_NE(result.exitCode, 2) << "not a usage error: " << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(FilesIn(folder_), c.filesLeft);
  }
}

TEST_F(RenderCli, BrokenPipeMessageNamesTheCause) {
  const RunResult result = Shell("set -o pipefail; \"$R\" --frames 300 --raw - | head -c 10 | wc -c");
  // The 300 frames are 19.2 million bytes, far more than a pipe holds, so the renderer is still
  // writing when head leaves. Status 1 also shows that it handled the failed write itself: death
  // by SIGPIPE would give 128 + 13 = 141 under pipefail.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("Broken pipe"), std::string::npos) << result.err;
}

// --- outputs -----------------------------------------------------------------

TEST_F(RenderCli, GifWithoutFramesIsOneShowCycle) {
  const RunResult result = Render("--gif greeting.gif");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "") << "nothing extra when stderr is not a terminal";
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"greeting.gif"});
  const DecodedGif gif = ReadGif(folder_ + "/greeting.gif");
  EXPECT_EQ(gif.pictures.size(), 235U);
  int total = 0;
  for (const GifImageInfo& image : gif.images) total += image.delay;
  // GIF delays are whole hundredths of a second, but a tick of 65536 / 1193182 s is about 5.49 of
  // them. Over 235 frames that makes 1290.7, so the delays must mix fives and sixes; all fives
  // would give 1175 and all sixes 1410.
  EXPECT_EQ(total, 1291);
  // In a GIF a loop count of 0 means repeating without end.
  EXPECT_EQ(gif.loopCount, 0);
  // Printed for information only; no size is required.
  std::printf("one-cycle GIF: %llu bytes\n",
              static_cast<unsigned long long>(std::filesystem::file_size(folder_ + "/greeting.gif")));
}

// Runs the same export twice, first without the PNG folder and then with it. The second run says
// --to 14 instead of --frames 4, which is the same range: 11 + 4 - 1 = 14.
TEST_F(RenderCli, AllOutputsTogetherShowTheSameFrames) {
  const RunResult result =
      Render("--from 11 --frames 4 --raw r.raw --gif g.gif --png 'shots/f-%03d.png' --scale 2 --aspect");
  // The PNG folder must exist: the renderer makes no folders.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("cannot create 'shots/f-011.png': the folder 'shots' does not exist"), std::string::npos)
      << result.err;
  // The raw file and the GIF had valid names, but the failing PNG output must take them with it.
  EXPECT_TRUE(FilesIn(folder_).empty());

  std::filesystem::create_directory(folder_ + "/shots");
  const RunResult again =
      Render("--from 11 --to 14 --raw r.raw --gif g.gif --png 'shots/f-%03d.png' --scale 2 --aspect");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(FilesIn(folder_), (std::vector<std::string>{"g.gif", "r.raw", "shots"}));
  EXPECT_EQ(FilesIn(folder_ + "/shots"),
            (std::vector<std::string>{"f-011.png", "f-012.png", "f-013.png", "f-014.png"}));
  const std::string raw = ReadText(folder_ + "/r.raw");
  // Also guards the indexing into raw below, which runs up to the end of the fourth frame.
  ASSERT_EQ(raw.size(), 4 * kFrameBytes) << "raw output is never scaled";
  const DecodedGif gif = ReadGif(folder_ + "/g.gif");
  ASSERT_EQ(gif.pictures.size(), 4U);
  EXPECT_EQ(gif.width, 640);
  // The 200 rows of a frame are doubled and then stretched by 6/5 for the aspect: 200 * 2 * 6 / 5
  // = 480.
  EXPECT_EQ(gif.height, 480);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("frame " + std::to_string(11 + k));
    const DecodedPng png = ReadPng(folder_ + "/shots/f-0" + std::to_string(11 + k) + ".png");
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 480);
    // A pHYs chunk would tell a viewer to stretch the picture a second time.
    EXPECT_FALSE(png.hasPhys) << "the aspect is already in the pixels";
    // Every pixel is compared here, so the spot checks of the PNG against the raw frame hold for
    // the GIF too.
    EXPECT_EQ(png.pixels, gif.pictures[static_cast<std::size_t>(k)]);
    // Spot checks against the raw frame: pixel (x, y) of the enlargement is
    // frame pixel (x / 2, y * 5 / 12).
    for (int y = 0; y < 480; y += 7) {
      // Twelve picture rows repeat five frame rows 3, 2, 3, 2 and 2 times. Steps of 7 down and 3
      // across share no factor with 12 or 2, so each position in that pattern and both halves of a
      // doubled column are visited.
      for (int x = 0; x < 640; x += 3) {
        // For k = 1, y = 7 and x = 3 this is 64000 + 2 * 320 + 1 = 64641. The multiplication by 5
        // must come before the division by 12, or whole rows would be lost to rounding.
        const std::size_t source =
            static_cast<std::size_t>(k) * kFrameBytes + static_cast<std::size_t>((y * 5 / 12) * 320 + x / 2);
        // The cast matters where char is signed: a colour of 200 would otherwise compare as a
        // negative number. The assertion ends the test at the first wrong pixel, as each frame has
        // thousands of checks.
        ASSERT_EQ(png.pixels[static_cast<std::size_t>(y * 640 + x)], static_cast<std::uint8_t>(raw[source]))
            << x << "," << y;
      }
    }
  }
}

TEST_F(RenderCli, GifToStandardOutput) {
  const RunResult result = Shell("\"$R\" --frames 5 --gif - > out.gif");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Reading the redirected bytes back shows that nothing but the GIF went to standard output.
  EXPECT_EQ(ReadGif(folder_ + "/out.gif").pictures.size(), 5U);
}

TEST_F(RenderCli, ProgressBarOnlyOnATerminal) {
  for (const std::string output : {"--gif g.gif", "--video v.mkv --scale 1"}) {
    SCOPED_TRACE(output);
    // `script` gives the renderer a terminal for stdout and stderr.
    const RunResult result = Shell("script -qec '\"$R\" " + output + "' \"$CAPTURE/typescript\"");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Without --frames the export is one cycle of 235 frames, which is where this total comes
    // from.
    EXPECT_NE(result.out.find("frame 235 of 235"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("[########################################] 100%"), std::string::npos);
    EXPECT_NE(result.out.find('\r'), std::string::npos) << "redrawn in place";
    // The same export with stderr captured instead of on a terminal; it replaces the file the
    // first run made.
    const RunResult quiet = Render(output);
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "") << "nothing from the libraries either";
  }
}

TEST_F(RenderCli, ProgressBarFitsTheTerminal) {
  for (const int columns : {80, 20, 5, 3}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    const RunResult result = Shell("script -qec 'stty cols " + std::to_string(columns) +
                                   "; \"$R\" --frames 300 --raw /dev/null' \"$CAPTURE/typescript\"");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::size_t drawn = 0;
    std::string line;
    // The output is cut into pieces at each return or newline, one piece for each time the bar is
    // drawn. The added return closes the last piece, which would otherwise go unchecked.
    for (const char c : result.out + "\r") {
      if (c != '\r' && c != '\n') {
        line += c;
        continue;
      }
      // The sequence that clears to the end of the line is three bytes long but takes no column,
      // so it must not count towards the width.
      if (const std::size_t clear = line.find("\033[K"); clear != std::string::npos) line.erase(clear, 3);
      // Strictly less, so 79 at most on 80 columns: a full line can move the cursor on to the next
      // row, and a return would then no longer reach the start of the bar.
      EXPECT_LT(static_cast<int>(line.size()), columns) << line;
      if (!line.empty()) ++drawn;
      line.clear();
    }
    // Checks both directions: from 5 columns up something must be drawn, and at 3 nothing may be.
    EXPECT_EQ(drawn > 0, columns >= 5) << result.out;
  }
}

}  // namespace
}  // namespace newyear::testing
