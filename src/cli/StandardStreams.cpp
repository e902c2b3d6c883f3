#include "cli/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <csignal>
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
// Two sets of lines for each of kFaultSignals: the handler reads the one
// `toldLines` names, while the other may be made again in the user's language.
std::array<std::array<std::string, kFaultCount>, 2> faultLines;
volatile std::sig_atomic_t toldLines = 0;
std::array<struct sigaction, kFaultCount> faultActionsBefore{};

extern "C" void OnFault(int signalNumber) {
  for (std::size_t k = 0; k < kFaultCount; ++k) {
    if (kFaultSignals[k] == signalNumber) WriteStandardError(faultLines[static_cast<std::size_t>(toldLines)][k]);
  }
  _exit(1);
}

void MakeFaultLines(std::array<std::string, kFaultCount>& lines, const char* program, const char* msgid) {
  for (std::size_t k = 0; k < kFaultCount; ++k) {
    const std::string name = std::string("SIG") + sigabbrev_np(kFaultSignals[k]);
    lines[k] = std::string(program) + ": " + EscapeControls(Translate(msgid, name)) + "\n";
  }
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

FaultLine::FaultLine(const char* program, const char* msgid) : program_(program), msgid_(msgid) {
  MakeFaultLines(faultLines[static_cast<std::size_t>(toldLines)], program, msgid);
  UseAlternateSignalStack();
  struct sigaction action {};
  action.sa_handler = OnFault;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (std::size_t k = 0; k < kFaultCount; ++k) sigaction(kFaultSignals[k], &action, &faultActionsBefore[k]);
}

void FaultLine::Retranslate() {
  const std::size_t other = 1 - static_cast<std::size_t>(toldLines);
  MakeFaultLines(faultLines[other], program_, msgid_);
  toldLines = static_cast<std::sig_atomic_t>(other);
}

FaultLine::~FaultLine() {
  for (std::size_t k = 0; k < kFaultCount; ++k) sigaction(kFaultSignals[k], &faultActionsBefore[k], nullptr);
}

}  // namespace newyear
