#include "display/sdl/StopSignals.h"

#include <csignal>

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
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignalReceived() { return stopSignal; }

}  // namespace newyear
