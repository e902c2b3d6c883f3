// A one-line progress bar for long renders, redrawn in place on a terminal.
#pragma once

#include <cstdint>
#include <cstdio>

namespace newyear {

class ProgressBar {
 public:
  // Draws to `out` only when `enabled`; see StderrIsTerminal.
  ProgressBar(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}
  ~ProgressBar() { End(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // `done` of `total` frames computed; redraws when the bar would change.
  void Update(std::int64_t done, std::int64_t total);
  // Ends the line (once), so later messages start on a fresh one.
  void End();

  static bool StderrIsTerminal();

 private:
  std::FILE* out_;
  bool enabled_;
  bool drawn_ = false;
  int lastPermille_ = -1;
};

}  // namespace newyear
