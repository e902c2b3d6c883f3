#include "backends/desktop/HeldMessages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>

#include "backends/desktop/ResourceShortage.h"
#include "cli/Translate.h"

namespace newyear {

namespace {

constexpr std::array kFatalSignals{SIGABRT, SIGSEGV, SIGBUS, SIGFPE};
constexpr int kExitNoWindow = 1;

// The holder's state, global because the fatal-signal handler needs it.
bool opening = false;  // from the holder's start until WindowFailure or its end
int savedError = -1;   // the real standard error while held
int heldFile = -1;
const char* programName = "";
// The fatal-signal handler's words, translated beforehand (it cannot look
// them up): the failure for each of kFatalSignals, and what leads in what the
// libraries said. English until then, and nothing allocated before main: a
// tight memory limit must not end the program before it can say so.
std::array<const char*, kFatalSignals.size()> gaveUpWording{
    ForTranslation("cannot open the window: a library gave up (SIGABRT)"),
    ForTranslation("cannot open the window: a library gave up (SIGSEGV)"),
    ForTranslation("cannot open the window: a library gave up (SIGBUS)"),
    ForTranslation("cannot open the window: a library gave up (SIGFPE)")};
const char* saidWording = ForTranslation("the libraries said:");
std::array<std::string, kFatalSignals.size() + 1> translatedWording;  // what the pointers above lead to

void TranslateHandlerWording() {
  if (!translatedWording.back().empty()) return;
  try {
    for (std::size_t k = 0; k < kFatalSignals.size(); ++k) translatedWording[k] = Translate(gaveUpWording[k]);
    translatedWording.back() = Translate(saidWording);
  } catch (const std::bad_alloc&) {
    return;  // English it is
  }
  for (std::size_t k = 0; k < kFatalSignals.size(); ++k) gaveUpWording[k] = translatedWording[k].c_str();
  saidWording = translatedWording.back().c_str();
}
std::array<struct sigaction, kFatalSignals.size()> fatalBefore{};

void WriteAll(int fd, const char* text, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, text + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Builds one line in a fixed buffer without allocating (a fatal-signal
// handler uses it): the held text's lines joined with "; ", blank ends of
// lines dropped, control characters written as escapes, cut with "...".
class OneLineText {
 public:
  explicit OneLineText(std::size_t limit) : limit_(limit < kCapacity ? limit : kCapacity) {}

  void Add(const char* text) {
    while (*text != '\0') Put(*text++);
  }

  void AddHeld(int fd) {
    std::array<char, 512> chunk{};
    off_t at = 0;
    ssize_t n = 0;
    HeldLine line;
    while (!cut_ && (n = pread(fd, chunk.data(), chunk.size(), at)) > 0) {
      at += n;
      for (ssize_t k = 0; k < n; ++k) AddHeldChar(chunk[static_cast<std::size_t>(k)], line);
    }
  }

  bool HeldAny() const { return heldLines_ > 0; }
  const char* Text() {
    text_[used_] = '\0';
    return text_.data();
  }
  std::size_t Size() const { return used_; }

 private:
  static constexpr std::size_t kCapacity = 2048;

  // Where the reading of the held text stands.
  struct HeldLine {
    bool started = false;
    // Spaces, tabs and carriage returns not yet known to be inside a line
    // (a long run of them is shortened).
    std::size_t blanks = 0;
    std::array<char, 64> pending{};
  };

  void AddHeldChar(char c, HeldLine& line) {
    if (c == '\n') {
      line.blanks = 0;
      line.started = false;
      return;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      if (line.blanks < line.pending.size()) line.pending[line.blanks] = c;
      ++line.blanks;
      return;
    }
    if (!line.started) {
      if (heldLines_++ > 0) Add("; ");
      line.started = true;
      line.blanks = 0;  // a line's leading blanks go too
    }
    for (std::size_t b = 0; b < line.blanks && b < line.pending.size(); ++b) PutEscaped(line.pending[b]);
    line.blanks = 0;
    PutEscaped(c);
  }

  void PutEscaped(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      Put(c);
    } else if (c == '\t') {
      Add("\\t");
    } else if (c == '\r') {
      Add("\\r");
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xf], '\0'};
      Add(escaped);
    }
  }

  void Put(char c) {
    if (cut_) return;
    if (used_ >= limit_) {
      for (const char dot : {'.', '.', '.'}) {
        if (used_ < kCapacity) text_[used_++] = dot;
      }
      cut_ = true;
      return;
    }
    text_[used_++] = c;
  }

  std::array<char, kCapacity + 4> text_{};
  std::size_t limit_;
  std::size_t used_ = 0;
  int heldLines_ = 0;
  bool cut_ = false;
};

// The fatal-signal handler's line, made ready beforehand: nothing there may
// allocate or take a lock.
std::array<char, 200> fatalCause{};
OneLineText fatalLine(4096);
OneLineText fatalSaid(HeldMessages::kMaxHeldLine);

void StopCatchingFatalSignals() {
  for (std::size_t k = 0; k < kFatalSignals.size(); ++k) sigaction(kFatalSignals[k], &fatalBefore[k], nullptr);
}

// Standard error back where it was, and fatal signals as they were; the
// held file stays open for reading.
void RestoreStandardError() {
  opening = false;
  StopCatchingFatalSignals();
  if (savedError < 0) return;
  std::cerr.flush();
  std::fflush(stderr);
  dup2(savedError, STDERR_FILENO);
  close(savedError);
  savedError = -1;
}

// A library ended the process while the window opened. Only system calls
// from here on: the library may have stopped anywhere, holding any lock.
void OnFatalSignal(int signalNumber) {
  const bool shortage = DescribeResourceShortage(fatalCause.data(), fatalCause.size());
  const int realError = savedError >= 0 ? savedError : STDERR_FILENO;
  if (shortage) {
    OneLineText& line = fatalLine;
    line.Add(programName);
    line.Add(": ");
    line.Add(fatalCause.data());
    line.Add(": ");
    for (std::size_t k = 0; k < kFatalSignals.size(); ++k) {
      if (kFatalSignals[k] == signalNumber) line.Add(gaveUpWording[k]);
    }
    if (heldFile >= 0) {
      OneLineText& said = fatalSaid;
      said.AddHeld(heldFile);
      if (said.HeldAny()) {
        line.Add("; ");
        line.Add(saidWording);
        line.Add(" ");
        line.Add(said.Text());
      }
    }
    line.Add("\n");
    WriteAll(realError, line.Text(), line.Size());
    _exit(kExitNoWindow);
  }
  // Not for want of resources: what the libraries said, as they said it,
  // and the signal's own end (a core dump where one is kept).
  if (heldFile >= 0) {
    std::array<char, 512> chunk{};
    off_t at = 0;
    ssize_t n = 0;
    while ((n = pread(heldFile, chunk.data(), chunk.size(), at)) > 0) {
      WriteAll(realError, chunk.data(), static_cast<std::size_t>(n));
      at += n;
    }
  }
  if (savedError >= 0) dup2(savedError, STDERR_FILENO);
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);  // delivered as this handler returns
}

}  // namespace

HeldMessages::HeldMessages(const char* program) {
  programName = program;
  TranslateHandlerWording();
  TranslateResourceShortage();
  opening = true;
  // The handler runs on a stack of its own: under an address-space limit the
  // library may have died because the stack itself could not grow.
  UseAlternateSignalStack();
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (std::size_t k = 0; k < kFatalSignals.size(); ++k) sigaction(kFatalSignals[k], &action, &fatalBefore[k]);
  std::cerr.flush();
  std::fflush(stderr);
  heldFile = memfd_create("newyear-show-messages", MFD_CLOEXEC);
  if (heldFile < 0) return;
  savedError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (savedError < 0 || dup2(heldFile, STDERR_FILENO) < 0) {
    if (savedError >= 0) close(savedError);
    close(heldFile);
    savedError = heldFile = -1;
  }
}

HeldMessages::~HeldMessages() {
  if (!opening) return;
  RestoreStandardError();
  if (heldFile < 0) return;
  // All of it, unchanged.
  std::array<char, 4096> chunk{};
  off_t at = 0;
  ssize_t n = 0;
  while ((n = pread(heldFile, chunk.data(), chunk.size(), at)) > 0) {
    WriteAll(STDERR_FILENO, chunk.data(), static_cast<std::size_t>(n));
    at += n;
  }
  close(heldFile);
  heldFile = -1;
}

std::string WindowFailure(std::string message) {
  if (!opening) return message;
  // Asked before the held file and the saved descriptor are given back.
  const std::string cause = ResourceShortage();
  RestoreStandardError();
  if (!cause.empty()) message = cause + ": " + message;
  if (heldFile < 0) return message;
  OneLineText said(HeldMessages::kMaxHeldLine);
  said.AddHeld(heldFile);
  close(heldFile);
  heldFile = -1;
  if (said.HeldAny()) message += "; " + Translate("the libraries said:") + " " + said.Text();
  return message;
}

}  // namespace newyear
