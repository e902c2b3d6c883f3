// A one-line progress bar for long renders, redrawn in place on a terminal,
// as wide as the terminal allows: the bar shrinks, then the frame count goes,
// then the bar, and where not even the percentage fits nothing is drawn. A changed
// terminal size (SIGWINCH) is taken at the next redraw.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace newyear {

class ProgressBar {
 public:
  // Draws to `out` only when `enabled`; see StderrIsTerminal.
  ProgressBar(std::FILE* out, bool enabled);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // `done` of `total` frames computed; redraws when the bar would change.
  void Update(std::int64_t done, std::int64_t total);
  // Ends the line (once), so later messages start on a fresh one.
  void End();

  static bool StderrIsTerminal();

  // The line for `done` of `total` in `columns` columns: never reaching the
  // last column (which would wrap), "" where nothing fits.
  static std::string Line(std::int64_t done, std::int64_t total, int columns);

 private:
  int Columns() const;
  void Draw(std::int64_t done, std::int64_t total);

  std::FILE* out_;
  bool enabled_;
  bool drawn_ = false;
  int lastPermille_ = -1;
  int columns_ = 0;
};

}  // namespace newyear
