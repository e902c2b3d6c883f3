// Before main the program builds what its libraries keep in static objects
// (CLI11's validators, for one). Under a tight memory limit that can fail
// where nothing can catch it, and the C++ runtime would end the program with
// SIGABRT and "terminate called without an active exception". A guard made
// before every other static object of the program turns that end into the
// program's one line naming the limit, and status 1; so does a stack that
// cannot grow, up to the moment the window is open.
#pragma once

namespace newyear {

class StartupGuard {
 public:
  explicit StartupGuard(const char* program);
  StartupGuard(const StartupGuard&) = delete;
  StartupGuard& operator=(const StartupGuard&) = delete;
  ~StartupGuard() = default;

  // main has begun: the runtime's own handling is back.
  static void Release();

  // The window is open: SIGSEGV and SIGBUS, caught until then in case the
  // stack cannot grow under a memory limit, end the program as usual again.
  static void ReleaseSignals();
};

}  // namespace newyear
