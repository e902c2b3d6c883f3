#include "cli/ProgressBar.h"

#include <unistd.h>

#include <string>

#include "cli/Translate.h"

namespace newyear {

namespace {
constexpr int kBarWidth = 40;
}

bool ProgressBar::StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void ProgressBar::Update(std::int64_t done, std::int64_t total) {
  if (!enabled_ || total <= 0) return;
  const int permille = static_cast<int>(done * 1000 / total);
  if (permille == lastPermille_ && done != total) return;
  lastPermille_ = permille;
  const int filled = permille * kBarWidth / 1000;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
  std::fprintf(out_, "\r[%s] %3d%%  %s", bar.c_str(), permille / 10, Translate("frame %1% of %2%", done, total).c_str());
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
