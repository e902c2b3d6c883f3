// The help every program prints: wrapped to the width it is given, each
// option's names and value name alone, the descriptions in one column.
#include <gtest/gtest.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/ConsoleText.h"

namespace newyear {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// An app with what the programs' helps hold: a paragraph written over two
// lines, a list, a count with its range, exclusions, a default, a long
// Cyrillic description, examples.
struct SampleApp {
  SampleApp() {
    app.description(
        "Draws the show into a file, one frame per tick, as a sample of a description that runs on\n"
        "over two lines of the source.\n"
        "Kinds:\n"
        "  --raw    each frame as 64,000 palette-index bytes, row after row, long enough to wrap;\n"
        "  --gif    one GIF.");
    app.add_option("--frames,-n", frames,
                   "How many frames to write, from --from on, a description long enough to "
                   "take three lines at sixty columns and two at eighty")
        ->transform(CountValidator(1, 1000000000))
        ->type_name("N");
    app.add_option("--from", from, "First frame")->transform(CountValidator(1, 1000000000))->type_name("K");
    CLI::Option* aspect = app.add_flag("--aspect", flag, "The default shape");
    app.add_flag("--no-aspect", other, "Кадры без пропорций экрана: каждая буква — один столбец, не два байта")
        ->excludes(aspect);
    app.add_option("--a-very-long-option-name-indeed", name, "Its description starts on the next line")
        ->type_name("VALUE");
    app.footer(
        "Examples:\n  program --frames 300 --raw frames.raw --gif greeting.gif --png frame-%04d.png \\\n"
        "          --scale 5");
  }
  CLI::App app{"", "program"};
  std::int64_t frames = 0;
  std::int64_t from = 1;
  bool flag = false;
  bool other = false;
  std::string name;
};

TEST(HelpText, WrappedToItsWidthWithTheOptionsOwnWordsOnly) {
  const std::string kExample = "  program --frames 300 --raw frames.raw --gif greeting.gif --png frame-%04d.png \\";
  for (const std::size_t width : {40U, 60U, 80U, 132U}) {
    SCOPED_TRACE("width " + std::to_string(width));
    SampleApp sample;
    const std::string help = HelpText(sample.app, width);
    SampleApp wide;
    EXPECT_EQ(Words(help), Words(HelpText(wide.app, 10000))) << "a word lost or changed in wrapping:\n" << help;
    const std::size_t column = width >= 60 ? 30 : width / 2;
    bool option = false;
    for (const std::string& line : Lines(help)) {
      if (line == kExample) continue;  // an example is copied as it stands
      // Only a word longer than the room for it goes past the width, alone on its line.
      if (Words(line).size() > 1) {
        EXPECT_LE(CharacterCount(line), width) << line;
      }
      if (line == "Options:") option = true;
      // An option's line: names, its value's name, its description at the column.
      if (option && line.rfind("  -", 0) == 0 && line.find("  ", 2) != std::string::npos) {
        EXPECT_EQ(line.find_first_not_of(' ', line.find("  ", 2)), column) << line;
      }
      for (const char* tag : {"COUNT", "Excludes", "=1", "[1 - "}) EXPECT_EQ(line.find(tag), std::string::npos) << line;
    }
    EXPECT_NE(help.find("  -n, --frames N" + std::string(column - 16, ' ') + "How"), std::string::npos) << help;
    EXPECT_NE(help.find("  --a-very-long-option-name-indeed VALUE\n" + std::string(column, ' ') + "Its"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("\n" + kExample + "\n          --scale 5\n"), std::string::npos) << help;
    // The paragraph's two source lines are one, the list's items each their own, continued under their text.
    EXPECT_NE(help.find("runs on over two"), std::string::npos) << help;
    EXPECT_NE(help.find("\n  --gif    one GIF.\n"), std::string::npos) << help;
    if (width < 80) {
      EXPECT_NE(help.find("\n           "), std::string::npos) << "an item continued under its text";
    }
  }
}

TEST(HelpText, AHelpNotOnATerminalHasEightyColumns) {
  // The test's standard output may be a terminal; a pipe's end never is.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_EQ(HelpWidth(ends[1]), 80U);
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace newyear
