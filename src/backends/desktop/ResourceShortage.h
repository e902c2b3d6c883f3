// Why a library may have failed without saying so: the process has run out
// of file descriptors or of memory, most often under a limit its user set
// (ulimit -n, -v, -d). Xlib reports the first as "cannot connect", SDL the
// second as "Couldn't find matching render driver"; asked just after such a
// failure, this names the real cause.
#pragma once

#include <cstddef>
#include <string>

namespace newyear {

// Fewer than this many descriptors free: the X connection and the few that
// Xlib and SDL open beside it cannot all be had.
inline constexpr int kDescriptorsToSpare = 3;
// Less address space than this to be had: not room for the window's image
// (960x720 pixels of 4 bytes, twice: ours and the X server's shared copy)
// and the working memory of the libraries that draw it.
inline constexpr std::size_t kMemoryToSpare = std::size_t{8} << 20;

// Writes the cause ("not enough memory (the address space is limited to
// 25000 KiB: ulimit -v)", "no file descriptor to spare (at most 5 open:
// ulimit -n)") into `text` as a NUL-terminated string and returns true; or
// returns false when neither runs short. Only system calls, no allocation:
// a handler of a fatal signal may call it.
bool DescribeResourceShortage(char* text, std::size_t size);

// Puts the causes' wording into the user's language, before a fatal-signal
// handler may need it (it cannot look anything up).
void TranslateResourceShortage();

// The same as a string, "" when nothing runs short.
std::string ResourceShortage();

// Gives this thread a signal stack of its own, once, for the handlers that
// report a shortage (installed with SA_ONSTACK): under an address-space
// limit the fault may be the stack itself failing to grow. False when the
// kernel refuses it.
bool UseAlternateSignalStack();

}  // namespace newyear
