// One output of a program, written so that nothing can trick, lose or mix it.
//
// How it is written is decided from the descriptor actually opened (opened
// without truncating, then examined), never from an earlier look at the name:
//  - one of the process's own descriptors ("-", /dev/stdout, /dev/fd/N...):
//    written through that descriptor;
//  - a character device, pipe or socket: written in place;
//  - anything else: a new file of its own in the same folder, put in place
//    under the name only when complete, so a failure never leaves a broken
//    file under the final name, and the name may be as long as the file
//    system allows. Where the file system has unnamed files (O_TMPFILE) it
//    has no name until then, so even SIGKILL leaves nothing behind; else it
//    has a short temporary name of its own (".newyear-XXXXXX") and is
//    renamed;
//  - a block device, and a regular file this user may not write: refused.
// A file that replaces another keeps its permission bits and its access ACL,
// and its owner and group where the process may set them, as install, sed -i
// and editors keep them (an ACL that cannot be kept refuses the output); a
// new file gets 0666 less the umask. A hard link's other names keep the old
// file, as a rename always leaves them.
// A temporary file is removed when the output is dropped, and also when a
// signal ends the program (see RemoveTemporaryFilesOnSignals).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "cli/Destination.h"

namespace newyear {

class OutputFile {
 public:
  // Throws OutputError, before any byte is written, when the destination
  // cannot be written. Opening an existing pipe waits for its reader, except
  // for a destination that takes only a file (Destination::WithFileRequired),
  // which refuses a pipe at once.
  explicit OutputFile(const Destination& destination);
  explicit OutputFile(const std::string& path) : OutputFile(Destination::Find(path)) {}
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Throws OutputError on a failed write (disk full, broken pipe, ...).
  void Write(const void* data, std::size_t bytes);
  // Closes (a file of its own) and renames into place; throws OutputError on
  // failure. A descriptor of the process stays open: the program closes its
  // standard output itself (CheckStandardOutputAtExit).
  void Commit();

  const std::string& Path() const { return path_; }
  // What is written to until Commit: for writers that must seek (video).
  int Descriptor() const { return fd_; }
  // A new file of this output's own (under its temporary name), not a
  // descriptor, device or pipe shared with others.
  bool IsNewFile() const { return slot_ >= 0 || unnamed_; }

 private:
  void CreateTemporary(const struct ::stat* replaced, int replacedFd);
  bool CreateUnnamed();
  void CreateNamed(mode_t mode);
  void KeepAttributesOf(const struct ::stat& replaced, int replacedFd);
  void CommitUnnamed();
  void Discard() noexcept;

  std::string path_;
  int fd_ = -1;
  bool ownDescriptor_ = false;  // one of the process's own: never closed here
  int folder_ = -1;             // the folder of the temporary file, while there is one
  int slot_ = -1;               // its entry among the temporary files removed on signals
  bool unnamed_ = false;        // an O_TMPFILE file, linked in only by Commit
  std::string base_;            // the final name within the folder
  bool committed_ = false;
};

// Installs (once) the handlers that remove every temporary file of the
// process's OutputFiles and end it: SIGHUP, SIGINT, SIGQUIT, SIGTERM and
// the other signals that end a process by default exit with 128 + the
// signal's number; after a fault (SIGSEGV, SIGABRT...) the signal is raised
// again as it was. A signal that was ignored when the program started stays
// ignored. SIGPIPE and SIGXFSZ are ignored, so a reader gone or a file size
// limit is a write error reported with its reason. OutputFile calls this
// before it makes its first temporary file; a program may call it earlier.
void RemoveTemporaryFilesOnSignals();

// Whether new files start without a name where the file system allows it
// (true, the default) or always under a temporary name, as on file systems
// without O_TMPFILE: for testing that way on any file system.
void UseUnnamedFiles(bool use);

}  // namespace newyear
