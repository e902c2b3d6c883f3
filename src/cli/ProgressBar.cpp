#include "cli/ProgressBar.h"

#include <unistd.h>

#include <string>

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
  std::fprintf(out_, "\r[%s] %3d%%  frame %lld of %lld", bar.c_str(), permille / 10, static_cast<long long>(done),
               static_cast<long long>(total));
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
