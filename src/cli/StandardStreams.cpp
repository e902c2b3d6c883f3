#include "cli/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "cli/ConsoleText.h"
#include "cli/Translate.h"

namespace newyear {

namespace {

bool closedAtStart[3] = {false, false, false};
const char* exitProgram = nullptr;

constexpr std::size_t kFaultCount = std::size(kFaultSignals);
std::array<std::string, kFaultCount> faultLines;  // for each of kFaultSignals
std::array<struct sigaction, kFaultCount> faultActionsBefore{};

extern "C" void OnFault(int signalNumber) {
  for (std::size_t k = 0; k < kFaultCount; ++k) {
    if (kFaultSignals[k] == signalNumber) WriteStandardError(faultLines[k]);
  }
  _exit(1);
}

// Under an address-space limit the fault may be the stack failing to grow.
void UseAlternateSignalStack() {
  static std::array<char, std::size_t{64} * 1024> stack{};
  stack_t alternate{};
  alternate.ss_sp = stack.data();
  alternate.ss_size = stack.size();
  sigaltstack(&alternate, nullptr);
}

void CloseStandardOutput() {
  errno = 0;
  std::cout.flush();
  int error = errno;
  bool failed = !std::cout || std::ferror(stdout) != 0;
  // fclose also closes descriptor 1: some file systems report a failed
  // write only there.
  errno = 0;
  if (std::fclose(stdout) != 0) {
    failed = true;
    if (error == 0) error = errno;
  }
  if (!failed) return;
  std::string message = Translate("cannot write standard output");
  if (closedAtStart[STDOUT_FILENO]) {
    message = Translate("cannot write standard output: it is closed");
  } else if (error != 0) {
    message = Translate("cannot write standard output: %1%", std::strerror(error));
  }
  PrintErrorLine(exitProgram, message);
  _exit(1);
}

}  // namespace

void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is fd itself: those below it are open by now.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened != fd) {
      // Without /dev/null nothing keeps the number from a later file.
      if (opened >= 0) close(opened);
      _exit(1);
    }
    closedAtStart[fd] = true;
  }
}

bool StandardDescriptorWasClosed(int fd) { return fd >= 0 && fd <= 2 && closedAtStart[fd]; }

void CheckStandardOutputAtExit(const char* program) {
  if (exitProgram != nullptr) return;
  exitProgram = program;
  std::atexit(CloseStandardOutput);
}

FaultLine::FaultLine(const char* program, const char* msgid) {
  for (std::size_t k = 0; k < kFaultCount; ++k) {
    const std::string name = std::string("SIG") + sigabbrev_np(kFaultSignals[k]);
    faultLines[k] = std::string(program) + ": " + EscapeControls(Translate(msgid, name)) + "\n";
  }
  UseAlternateSignalStack();
  struct sigaction action {};
  action.sa_handler = OnFault;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (std::size_t k = 0; k < kFaultCount; ++k) sigaction(kFaultSignals[k], &action, &faultActionsBefore[k]);
}

FaultLine::~FaultLine() {
  for (std::size_t k = 0; k < kFaultCount; ++k) sigaction(kFaultSignals[k], &faultActionsBefore[k], nullptr);
}

}  // namespace newyear
