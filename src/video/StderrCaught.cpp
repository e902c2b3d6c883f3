/*
 * Points the stderr descriptor at a file in memory, keeps a duplicate of the old one in saved_,
 * and puts that back in Release, which the destructor calls too.
 */
#include "video/StderrCaught.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>

namespace newyear {

StderrCaught::StderrCaught() {
  std::fflush(stderr);
  const int memory = memfd_create("newyear-encoder-messages", MFD_CLOEXEC);
  if (memory < 0) return;  // no room even for that: the library's line stays where it goes
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ < 0 || dup2(memory, STDERR_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    saved_ = -1;
    close(memory);
    return;
  }
  memory_ = memory;
}

std::string StderrCaught::Release() {
  // Nothing was caught, or an earlier call has already restored stderr: the kept text, empty at
  // first, is returned again.
  if (memory_ < 0) return text_;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  std::array<char, 4096> buffer{};
  // Read from offset 0, because the writes have left the file's own position at its end.
  const ssize_t got = ::pread(memory_, buffer.data(), buffer.size(), 0);
  close(memory_);
  memory_ = -1;
  std::string all(buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
  while (!all.empty() && (all.back() == '\n' || all.back() == '\r' || all.back() == ' ')) all.pop_back();
  const std::size_t lastBreak = all.find_last_of('\n');
  text_ = all.substr(lastBreak == std::string::npos ? 0 : lastBreak + 1);
  return text_;
}

}  // namespace newyear
