#include "backends/desktop/StartupGuard.h"

#include <csignal>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <exception>

#include "backends/desktop/ResourceShortage.h"
#include "cli/ConsoleText.h"

namespace newyear {

namespace {

constexpr int kExitStartFailed = 1;

const char* guardedProgram = "";
std::terminate_handler before = nullptr;

constexpr std::array kStackSignals{SIGSEGV, SIGBUS};
std::array<struct sigaction, kStackSignals.size()> signalsBefore{};
bool catchingSignals = false;

// The one line naming the shortage and status 1, when something runs short.
// No allocation: there is no memory to be had. English: the translations are
// started in main.
void EndIfShort() {
  std::array<char, 400> cause{};
  if (!DescribeResourceShortage(cause.data(), cause.size())) return;
  WriteStandardError(guardedProgram);
  WriteStandardError(": ");
  WriteStandardError(cause.data());
  WriteStandardError(": cannot start the program\n");
  _exit(kExitStartFailed);
}

[[noreturn]] void OnStartupTerminate() {
  EndIfShort();
  if (before != nullptr) before();
  std::abort();
}

// Under an address-space limit the stack itself may be unable to grow, and
// the program dies of SIGSEGV wherever it is (the dynamic linker resolving a
// symbol, say). On a stack of its own, the same one line as above.
void OnStartupSignal(int signalNumber) {
  EndIfShort();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);  // delivered as this handler returns
}

}  // namespace

StartupGuard::StartupGuard(const char* program) {
  guardedProgram = program;
  before = std::set_terminate(OnStartupTerminate);
  if (!UseAlternateSignalStack()) return;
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
