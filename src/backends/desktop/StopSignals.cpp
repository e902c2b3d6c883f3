#include "backends/desktop/StopSignals.h"

#include <csignal>
#include <initializer_list>

namespace newyear {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void NoteStopSignal(int signalNumber) {
  if (stopSignal == 0) stopSignal = signalNumber;
}

}  // namespace

void InstallStopSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = static_cast<int>(SA_RESETHAND);  // no SA_RESTART: a sleep ends early and the frame goes on
  for (const int signalNumber : {SIGINT, SIGTERM}) {
    // A signal ignored by whoever started us (a shell's background job) stays ignored.
    struct sigaction previous {};
    sigaction(signalNumber, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) sigaction(signalNumber, &action, nullptr);
  }
}

int StopSignalReceived() { return stopSignal; }

}  // namespace newyear
