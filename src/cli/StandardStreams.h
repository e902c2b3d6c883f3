// Standard input, output and error as every program here treats them.
#pragma once

#include <csignal>

namespace newyear {

// The signals of a fault (an abort, a bad address, a failed stack growth...):
// by default they end the process with a core.
inline constexpr int kFaultSignals[] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP, SIGSYS};

// Call first thing in main. A descriptor 0, 1 or 2 that the program was
// started without is opened on /dev/null the wrong way round (standard
// output read-only), as gnulib's stdopen does: the number is taken, so no
// file the program opens can land on it and receive what was meant for
// standard output, and every use of it still fails.
void OpenStandardDescriptors();

// True when descriptor fd (0, 1 or 2) was closed when the program started.
bool StandardDescriptorWasClosed(int fd);

// Registers an exit handler that flushes and closes standard output, as
// gnulib's close_stdout does: when a write or the close failed (a full
// disk, a closed descriptor, a reader gone), it prints
// "program: cannot write standard output: REASON" and the exit status
// becomes 1. `program` must outlive the process (a string literal).
void CheckStandardOutputAtExit(const char* program);

// While one lives, a fault signal ends the program with one line and status
// 1 instead: "program: " and the message `msgid` in the user's language, its
// %1% the signal's name (SIGABRT). The lines are made here, since the
// handler may neither allocate nor lock, and the handler runs on a stack of
// its own, so that a stack that could not grow is told too. What was written
// to standard error before stays as it was. One at a time; the handlers
// before come back at its end. `program` and `msgid` must outlive it.
class FaultLine {
 public:
  FaultLine(const char* program, const char* msgid);
  ~FaultLine();
  FaultLine(const FaultLine&) = delete;
  FaultLine& operator=(const FaultLine&) = delete;
  // The lines made again, in the user's language once the translations have
  // started (one made before them is English).
  void Retranslate();

 private:
  const char* program_;
  const char* msgid_;
};

}  // namespace newyear
