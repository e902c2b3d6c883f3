// The progress line fits the terminal it is drawn on, at any width, and
// follows it when the terminal's size changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/ProgressBar.h"

namespace newyear::testing {
namespace {

// Checks the progress line twice: as plain text for a given count and width, then as it comes out
// on a real terminal device. The text tests call ProgressBar::Line directly and need no device.
// The terminal tests draw through a pseudo-terminal: the bar writes to its slave end, the test
// reads the master end and compares whole lines. There the width must be set before the bar is
// made, and a later change of size is followed by SIGWINCH and another Update.
struct LineCase {
  std::int64_t done;
  std::int64_t total;
  int columns;
  const char* line;
};

// The widths sit on both sides of each switch. A line may use columns - 1 characters, of which the
// brackets and percentage take 7 and this count 18. At 36 columns 35 - 25 leaves 10 cells, of
// which 117 * 10 / 235 = 4 are filled; at 35 only 9 would remain, so the count goes and the bar
// gets 34 - 7 = 27.
TEST(ProgressLine, TheBarShrinksThenGivesWay) {
  // clang-format off
  const LineCase cases[] = {
      {117, 235, 80, "[###################.....................]  49%  frame 117 of 235"},
      {117, 235, 66, "[###################.....................]  49%  frame 117 of 235"},
      {117, 235, 50, "[###########.............]  49%  frame 117 of 235"},
      {117, 235, 36, "[####......]  49%  frame 117 of 235"},
      {117, 235, 35, "[#############..............]  49%"},  // the count goes before the bar is less than 10
      {117, 235, 20, "[#####.......]  49%"},
      {117, 235, 18, "[####......]  49%"},
      {117, 235, 17, " 49%"},
      {117, 235, 5, " 49%"},
      {117, 235, 4, ""},
      {117, 235, 1, ""},
      {117, 235, 0, ""},
      {235, 235, 20, "[############] 100%"},
      {1000000000, 1000000000, 30, "[######################] 100%"},
  };
  // clang-format on
  for (const LineCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns");
    EXPECT_EQ(ProgressBar::Line(c.done, c.total, c.columns), c.line);
  }
}

TEST(ProgressLine, NeverReachesTheLastColumn) {
  for (int columns = 0; columns <= 200; ++columns) {
    for (const std::int64_t total : {std::int64_t{1}, std::int64_t{235}, std::int64_t{1000000000}}) {
      const std::string line = ProgressBar::Line(total / 3, total, columns);
      // The maximum keeps the limit at 0 for zero columns, where columns - 1 would be negative.
      EXPECT_LE(static_cast<int>(line.size()), std::max(columns - 1, 0)) << columns << " columns: " << line;
      // The shortest line is the four-character percentage, which with the free last column needs
      // 5 columns.
      EXPECT_EQ(line.empty(), columns < 5) << columns << " columns";
    }
  }
}

// A pseudo-terminal whose size the test sets, and what was drawn on it.
class Terminal {
 public:
  // A failure at any step leaves slave_ null, which the tests check through Out() before anything
  // else. The slave can be opened only after grantpt and unlockpt.
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name != nullptr) slave_ = std::fopen(name, "w");
  }
  ~Terminal() {
    if (slave_ != nullptr) std::fclose(slave_);
    if (master_ >= 0) close(master_);
  }
  // A copy would close the same stream and descriptor a second time.
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  std::FILE* Out() const { return slave_; }
  void Resize(unsigned short columns) const {
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = columns;
    ioctl(fileno(slave_), TIOCSWINSZ, &size);
  }
  // The lines drawn since the last call, each without the clearing escape.
  std::vector<std::string> Drawn() const {
    std::string text;
    char buffer[4096];
    struct pollfd ready {
      master_, POLLIN, 0
    };
    // Reading ends once nothing has arrived for 100 ms. The bytes are consumed, so the next call
    // sees only newer output.
    while (poll(&ready, 1, 100) > 0) {
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
      if (c == '\r' || c == '\n') {
        if (!line.empty()) lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    if (!line.empty()) lines.push_back(line);
    for (std::string& l : lines) {
      // This runs after empty pieces were dropped, so a piece holding only the escape stays in the
      // list as an empty string.
      if (const std::size_t clear = l.find("\033[K"); clear != std::string::npos) l.erase(clear, 3);
    }
    return lines;
  }

 private:
  int master_ = -1;
  std::FILE* slave_ = nullptr;
};

TEST(ProgressBarOnATerminal, FitsItsWidthAndFollowsAResize) {
  const Terminal terminal;
  ASSERT_NE(terminal.Out(), nullptr) << "no pseudo-terminal";
  terminal.Resize(30);
  ProgressBar bar(terminal.Out(), true);
  for (std::int64_t done = 1; done <= 100; ++done) bar.Update(done, 235);
  const std::vector<std::string> wide = terminal.Drawn();
  ASSERT_FALSE(wide.empty());
  for (const std::string& line : wide) EXPECT_LE(line.size(), 29U) << line;
  // 29 usable characters less 7 leave 22 cells, and 100 * 22 / 235 fills 9 of them.
  EXPECT_EQ(wide.back(), "[#########.............]  42%");

  // Narrower: the next redraw fits, even without a new percentage.
  terminal.Resize(12);
  // Raised by hand, because the kernel signals a resize only to the foreground process group of
  // that terminal.
  std::raise(SIGWINCH);
  bar.Update(100, 235);
  const std::vector<std::string> narrow = terminal.Drawn();
  ASSERT_FALSE(narrow.empty()) << "not redrawn after the resize";
  EXPECT_EQ(narrow.back(), " 42%");

  // Too narrow for anything: the line is cleared and stays empty.
  terminal.Resize(3);
  std::raise(SIGWINCH);
  for (std::int64_t done = 101; done <= 235; ++done) bar.Update(done, 235);
  // Clearing the old line may show up as an empty string, so the list itself need not be empty.
  for (const std::string& line : terminal.Drawn()) EXPECT_EQ(line, "") << "drawn in 3 columns";
}

TEST(ProgressBarOnATerminal, NothingWhereNothingFits) {
  const Terminal terminal;
  ASSERT_NE(terminal.Out(), nullptr) << "no pseudo-terminal";
  terminal.Resize(4);
  {
    // The inner block destroys the bar before the output is read, so whatever its destructor draws
    // would be seen too.
    ProgressBar bar(terminal.Out(), true);
    for (std::int64_t done = 1; done <= 235; ++done) bar.Update(done, 235);
    bar.End();
  }
  EXPECT_TRUE(terminal.Drawn().empty()) << "not even a new line";
}

}  // namespace
}  // namespace newyear::testing
