#include "backends/desktop/StartupGuard.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "backends/desktop/ResourceShortage.h"

namespace newyear {

namespace {

constexpr int kExitStartFailed = 1;

const char* guardedProgram = "";
std::terminate_handler before = nullptr;

void WriteText(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

// No allocation from here on: there is no memory to be had.
[[noreturn]] void OnStartupTerminate() {
  std::array<char, 400> cause{};
  if (DescribeResourceShortage(cause.data(), cause.size())) {
    // English: the translations are started in main.
    WriteText(guardedProgram);
    WriteText(": ");
    WriteText(cause.data());
    WriteText(": cannot start the program\n");
    _exit(kExitStartFailed);
  }
  if (before != nullptr) before();
  std::abort();
}

}  // namespace

StartupGuard::StartupGuard(const char* program) {
  guardedProgram = program;
  before = std::set_terminate(OnStartupTerminate);
}

void StartupGuard::Release() { std::set_terminate(before); }

}  // namespace newyear
