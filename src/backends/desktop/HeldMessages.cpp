/*
 * Diverts descriptor 2 into an in-memory file, so text that libraries write straight to standard
 * error is caught too. Take ends the diversion and returns the text as one line; otherwise the
 * destructor ends it and writes the text out. Both go through Restore.
 */
#include "backends/desktop/HeldMessages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace newyear {

namespace {

constexpr std::size_t kMaxHeld = 4096;
int realStandardError = STDERR_FILENO;

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int RealStandardError() { return realStandardError; }

HeldMessages::HeldMessages() {
  std::cerr.flush();
  std::fflush(stderr);
  held_ = memfd_create("newyear-show-messages", MFD_CLOEXEC);
  if (held_ < 0) return;
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  // On failure both descriptors become -1, which makes Restore do nothing and leaves standard
  // error as it was.
  if (saved_ < 0 || dup2(held_, STDERR_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    close(held_);
    saved_ = held_ = -1;
    return;
  }
  realStandardError = saved_;
}

HeldMessages::~HeldMessages() {
  const std::string text = Restore();
  if (!text.empty()) WriteAll(STDERR_FILENO, text);
}

// Works once: held_ is -1 afterwards, so the destructor following Take gets an empty string and
// prints nothing.
std::string HeldMessages::Restore() {
  if (held_ < 0) return "";
  // Flushing must come before dup2, or buffered text would go to the real stream instead of the
  // held file.
  std::cerr.flush();
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  realStandardError = STDERR_FILENO;
  close(saved_);
  std::string text;
  char buffer[1024];
  ssize_t n = 0;
  // Writes have moved the held file's offset, so pread gives its own position, starting at 0.
  while (text.size() < kMaxHeld && (n = pread(held_, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(held_);
  saved_ = held_ = -1;
  return text;
}

std::string HeldMessages::Take() {
  const std::string text = Restore();
  std::string joined;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
    // Blank lines are dropped: the lines "a ", "" and "b" become "a; b".
    if (!line.empty()) joined += (joined.empty() ? "" : "; ") + line;
    start = end + 1;
  }
  constexpr std::size_t kMaxLine = 600;
  if (joined.size() > kMaxLine) {
    joined.resize(kMaxLine);
    joined += "...";
  }
  return joined;
}

}  // namespace newyear
