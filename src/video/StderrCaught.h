// Standard error caught in a file in memory while a library may write to it
// itself (libx264 tells of a failed allocation on stderr before FFmpeg's log
// reaches it): what it said joins the one line of an error instead.
#pragma once

#include <string>

namespace newyear {

class StderrCaught {
 public:
  StderrCaught();
  ~StderrCaught() { Release(); }
  StderrCaught(const StderrCaught&) = delete;
  StderrCaught& operator=(const StderrCaught&) = delete;

  // Gives stderr back; what was written to it meanwhile, its last line.
  std::string Release();

 private:
  int memory_ = -1;
  int saved_ = -1;
  std::string text_;
};

}  // namespace newyear
