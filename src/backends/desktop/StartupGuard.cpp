#include "backends/desktop/StartupGuard.h"

#include <csignal>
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

constexpr std::array kStackSignals{SIGSEGV, SIGBUS};
std::array<struct sigaction, kStackSignals.size()> signalsBefore{};
bool catchingSignals = false;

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

// Under an address-space limit the stack itself may be unable to grow, and
// the program dies of SIGSEGV wherever it is (the dynamic linker resolving a
// symbol, say). On a stack of its own, the same one line as above.
void OnStartupSignal(int signalNumber) {
  std::array<char, 400> cause{};
  if (DescribeResourceShortage(cause.data(), cause.size())) {
    WriteText(guardedProgram);
    WriteText(": ");
    WriteText(cause.data());
    WriteText(": cannot start the program\n");
    _exit(kExitStartFailed);
  }
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);  // delivered as this handler returns
}

}  // namespace

StartupGuard::StartupGuard(const char* program) {
  guardedProgram = program;
  before = std::set_terminate(OnStartupTerminate);
  static std::array<char, std::size_t{64} * 1024> signalStack{};
  stack_t alternate{};
  alternate.ss_sp = signalStack.data();
  alternate.ss_size = signalStack.size();
  if (sigaltstack(&alternate, nullptr) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnStartupSignal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (std::size_t k = 0; k < kStackSignals.size(); ++k) sigaction(kStackSignals[k], &action, &signalsBefore[k]);
  catchingSignals = true;
}

void StartupGuard::Release() { std::set_terminate(before); }

void StartupGuard::ReleaseSignals() {
  if (!catchingSignals) return;
  for (std::size_t k = 0; k < kStackSignals.size(); ++k) sigaction(kStackSignals[k], &signalsBefore[k], nullptr);
  catchingSignals = false;
}

}  // namespace newyear
