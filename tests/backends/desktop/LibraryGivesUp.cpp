// Preloaded into newyear-show by the tests: SDL's start says something on
// standard error and then ends the process with a signal, as a library
// that asserts or crashes while the window opens. The signal is
// NEWYEAR_GIVE_UP_SIGNAL's number (default SIGABRT); with 0 the library
// says a lot more (300 numbered lines) and goes on to SDL's own start.
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Say(const char* text) {
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  static_cast<void>(ignored);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int SDL_Init(unsigned flags) {
  const char* number = std::getenv("NEWYEAR_GIVE_UP_SIGNAL");
  const int signalNumber = number != nullptr ? static_cast<int>(std::strtol(number, nullptr, 10)) : SIGABRT;
  if (signalNumber == 0) {
    for (int k = 1; k <= 300; ++k) {
      char line[64];
      std::snprintf(line, sizeof line, "libfake: a warning of line %03d, not the last\n", k);
      Say(line);
    }
    using Init = int (*)(unsigned);
    auto init = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "SDL_Init"));
    return init != nullptr ? init(flags) : -1;
  }
  Say("libfake: giving up\nlibfake: second line\n");
  if (signalNumber == SIGABRT) std::abort();
  std::raise(signalNumber);
  return -1;
}

}  // extern "C"
