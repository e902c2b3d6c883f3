// What libraries write to standard error by themselves while the window
// opens (Xlib's "Authorization required...", libwayland's "error:
// XDG_RUNTIME_DIR ...", Mesa's warnings), held back: when the window cannot
// be opened it joins the program's own one line instead of preceding it;
// when it opens, it is passed on unchanged.
#pragma once

#include <string>

namespace newyear {

class HeldMessages {
 public:
  // Holds back descriptor 2 from here on (where an anonymous file can be had).
  HeldMessages();
  // Passes on what was held, unless Take had it.
  ~HeldMessages();
  HeldMessages(const HeldMessages&) = delete;
  HeldMessages& operator=(const HeldMessages&) = delete;

  // Restores standard error and returns the text held, its lines joined
  // with "; " (and cut short when long), for a message of one line.
  std::string Take();

 private:
  std::string Restore();

  int saved_ = -1;  // the real standard error while held
  int held_ = -1;
};

// The real standard error, also while messages are held back: for a line
// that must be seen even if the process ends at once.
int RealStandardError();

}  // namespace newyear
