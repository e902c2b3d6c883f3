// What libraries write to standard error by themselves while the window
// opens (Xlib's "Authorization required...", libwayland's "error:
// XDG_RUNTIME_DIR ...", Mesa's warnings), held back: when the window cannot
// be opened it joins the program's own one line instead of preceding it;
// when it opens, all of it is passed on unchanged.
//
// A library may also end the process while the window opens: Xlib asserts
// when it cannot allocate a reply under a memory limit, and a crash is a
// crash. Then too nothing held is lost: when memory or descriptors ran short
// the program ends with status 1 and its one line naming that cause (the
// held text joined on); otherwise the held text is passed on and the signal
// ends the process as it would have.
#pragma once

#include <cstddef>
#include <string>

namespace newyear {

class HeldMessages {
 public:
  // Holds back descriptor 2 from here on (where an anonymous file and a
  // descriptor to save it in can be had), and catches SIGABRT, SIGSEGV,
  // SIGBUS and SIGFPE until released; `program` starts the program's line.
  // One at a time.
  explicit HeldMessages(const char* program);
  // Passes on what was held, unless WindowFailure had it.
  ~HeldMessages();
  HeldMessages(const HeldMessages&) = delete;
  HeldMessages& operator=(const HeldMessages&) = delete;

  // The held text in the program's line is cut short after this many bytes (with "...").
  static constexpr std::size_t kMaxHeldLine = 600;
};

// The program's message that the window could not be opened, completed:
// led by the real cause when memory or descriptors have run short, followed
// by what the libraries said ("; the libraries said: ...", their lines
// joined with "; ", control characters as escapes). Standard error is
// restored, and the held text goes into the message instead of being passed
// on. Once the window has opened (the holder gone), `message` as it is.
std::string WindowFailure(std::string message);

}  // namespace newyear
