/*
 * Sends bytes to standard output, to an existing device or pipe, or to a temporary file that
 * Commit renames into place. The constructor picks one of the three, and fd_, tempPath_ and the
 * two flags tell Commit and Discard what there is to close, rename or remove. An object destroyed
 * without a successful Commit discards its temporary file.
 */
#include "export/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace newyear {

namespace {

std::string ErrorText(int error) { return std::strerror(error); }

// The mask can only be read by setting another, so the old one is put back at once.
mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

bool IsStdoutPath(const std::string& path) { return path == "-"; }

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (IsStdoutPath(path_)) {
    // A closed reader must surface as an error from write(), not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    toStdout_ = true;
    fd_ = STDOUT_FILENO;
    return;
  }
  // A device or a pipe (/dev/null, a FIFO) is written in place: renaming a
  // new file over it would replace the device itself.
  struct stat existing {};
  // A directory is let through to the temporary file, and the rename in Commit then fails with the
  // reason.
  if (::stat(path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
    std::signal(SIGPIPE, SIG_IGN);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) throw OutputError("cannot open '" + path_ + "': " + ErrorText(errno));
    inPlace_ = true;
    return;
  }
  // Beside the final name, because rename() cannot cross file systems.
  std::string pattern = path_ + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  // mkstemp fills in the X's in place and needs a writable, terminated string.
  name.push_back('\0');
  fd_ = mkstemp(name.data());
  if (fd_ < 0) {
    throw OutputError("cannot create '" + path_ + "': " + ErrorText(errno));
  }
  // Set only once the file exists, so Discard unlinks nothing else.
  tempPath_ = name.data();
  // mkstemp makes the file private; give it the usual permissions.
  if (fchmod(fd_, static_cast<mode_t>(0666) & ~CurrentUmask()) != 0) {
    const int error = errno;
    Discard();
    throw OutputError("cannot create '" + path_ + "': " + ErrorText(error));
  }
}

OutputFile::~OutputFile() {
  if (!committed_) Discard();
}

void OutputFile::Write(const void* data, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (bytes > 0) {
    const ssize_t written = ::write(fd_, p, bytes);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw OutputError("cannot write '" + path_ + "': " + ErrorText(errno));
    }
    // write() may take only part: of 10,000 bytes with 4,096 taken, the next round sends the other
    // 5,904.
    p += written;
    bytes -= static_cast<std::size_t>(written);
  }
}

void OutputFile::Commit() {
  if (toStdout_) {
    committed_ = true;
    return;
  }
  if (inPlace_) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw OutputError("cannot write '" + path_ + "': " + ErrorText(errno));
    committed_ = true;
    return;
  }
  const int fd = fd_;
  // Forgotten before close(), so that Discard cannot close the same number twice.
  fd_ = -1;
  if (::close(fd) != 0) {
    // Saved first, as the calls in Discard may change errno.
    const int error = errno;
    Discard();
    throw OutputError("cannot write '" + path_ + "': " + ErrorText(error));
  }
  if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    Discard();
    throw OutputError("cannot write '" + path_ + "': " + ErrorText(error));
  }
  committed_ = true;
}

// Does nothing the second time, since both members are reset; standard output is left open.
void OutputFile::Discard() noexcept {
  if (toStdout_) return;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

}  // namespace newyear
