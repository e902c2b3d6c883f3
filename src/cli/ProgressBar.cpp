#include "cli/ProgressBar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "cli/ConsoleText.h"
#include "cli/Translate.h"

namespace newyear {

namespace {

constexpr int kMostBar = 40;
constexpr int kLeastBar = 10;
// Where the terminal does not say its width.
constexpr int kUsualColumns = 80;

volatile std::sig_atomic_t resized = 0;
int bars = 0;  // ProgressBars drawing, which keep the handler installed
struct sigaction previousResize {};

extern "C" void OnResize(int /*signal*/) { resized = 1; }

void WatchResizes() {
  if (bars++ > 0) return;
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // no write is cut short by it
  sigaction(SIGWINCH, &action, &previousResize);
}

void StopWatchingResizes() {
  if (--bars > 0) return;
  sigaction(SIGWINCH, &previousResize, nullptr);
}

std::string Percent(int permille) {
  char text[16];  // room for any int, so that no compiler sees a cut
  std::snprintf(text, sizeof text, "%3d%%", permille / 10);
  return text;
}

}  // namespace

ProgressBar::ProgressBar(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {
  if (!enabled_) return;
  WatchResizes();
  columns_ = Columns();
}

ProgressBar::~ProgressBar() {
  End();
  if (enabled_) StopWatchingResizes();
}

bool ProgressBar::StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int ProgressBar::Columns() const {
  struct winsize size {};
  if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  // As other tools, the COLUMNS of the environment where the terminal does not say.
  if (const char* columns = std::getenv("COLUMNS")) {
    char* end = nullptr;
    const long value = std::strtol(columns, &end, 10);
    if (end != columns && *end == '\0' && value > 0 && value < 100000) return static_cast<int>(value);
  }
  return kUsualColumns;
}

std::string ProgressBar::Line(std::int64_t done, std::int64_t total, int columns) {
  const int permille = total > 0 ? static_cast<int>(std::clamp<std::int64_t>(done * 1000 / total, 0, 1000)) : 0;
  const int room = columns - 1;  // the last column would wrap on many terminals
  std::string percent = Percent(permille);
  const std::string count = percent + "  " + Translate("frame %1% of %2%", done, total);
  // Widths in characters: a translation's letters may take more than a byte.
  const auto shown = [](const std::string& text) { return static_cast<int>(CharacterCount(text)); };
  const auto withBar = [&](const std::string& text) {
    const int width = std::min(kMostBar, room - shown(text) - 3);
    const int filled = permille * width / 1000;
    std::string line(static_cast<std::size_t>(width) + 2, '.');
    line.front() = '[';
    line.back() = ']';
    std::fill_n(line.begin() + 1, filled, '#');
    line.append(" ").append(text);
    return line;
  };
  if (shown(count) + 3 + kLeastBar <= room) return withBar(count);
  if (shown(percent) + 3 + kLeastBar <= room) return withBar(percent);
  if (shown(percent) <= room) return percent;
  return "";
}

void ProgressBar::Update(std::int64_t done, std::int64_t total) {
  if (!enabled_ || total <= 0) return;
  const bool newSize = resized != 0;
  if (newSize) {
    resized = 0;
    columns_ = Columns();
  }
  const int permille = static_cast<int>(done * 1000 / total);
  if (!newSize && permille == lastPermille_ && done != total) return;
  lastPermille_ = permille;
  Draw(done, total);
}

void ProgressBar::Draw(std::int64_t done, std::int64_t total) {
  const std::string line = Line(done, total, columns_);
  if (line.empty() && !drawn_) return;
  // From the line's start, and what an earlier, longer line left is cleared.
  std::fprintf(out_, "\r%s\033[K", line.c_str());
  std::fflush(out_);
  drawn_ = true;
}

void ProgressBar::End() {
  if (!drawn_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  drawn_ = false;
}

}  // namespace newyear
