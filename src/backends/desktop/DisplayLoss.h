// A display that goes away, or refuses a request, ends the program with
// status 1 and one line of its own, however early: instead of Xlib's
// several lines, and instead of a crash in whatever library was talking to
// the server. A write to the server's closed socket is an error, not SIGPIPE.
#pragma once

namespace newyear {

inline constexpr int kExitDisplayLost = 1;

// Installs the handlers; call before SDL's video starts and again after
// (SDL sets its own on the way). `program` must outlive the process.
void EndOnLostDisplay(const char* program);

}  // namespace newyear
