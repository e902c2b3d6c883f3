#include "cli/OutputFile.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/acl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

#include "cli/FolderRules.h"
#include "cli/StandardStreams.h"
#include "cli/Translate.h"

namespace newyear {

namespace {

// --- temporary files removed on signals --------------------------------------
// The handlers may only use what is safe in a signal handler: fixed slots,
// written with the signals blocked, and unlinkat relative to an open folder.

constexpr int kSlots = 64;
constexpr char kTemporaryPrefix[] = ".newyear-";
constexpr int kRandomLetters = 6;
constexpr std::size_t kNameBytes = sizeof(kTemporaryPrefix) + kRandomLetters;  // with the final '\0'

struct TemporarySlot {
  volatile std::sig_atomic_t used = 0;
  int folder = -1;
  char name[kNameBytes] = {};
};

TemporarySlot slots[kSlots];

// Signals that end a process by default (SIGPIPE and SIGXFSZ aside): the
// program then exits with 128 + the signal's number.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR};
// Faults (kFaultSignals): after the clean-up the signal takes its default course (a core).

void RemoveAllTemporaryFiles() {
  for (TemporarySlot& slot : slots) {
    if (slot.used != 0) unlinkat(slot.folder, slot.name, 0);
  }
}

extern "C" void OnEndingSignal(int signalNumber) {
  RemoveAllTemporaryFiles();
  _exit(128 + signalNumber);
}

extern "C" void OnFaultSignal(int signalNumber) {
  RemoveAllTemporaryFiles();
  raise(signalNumber);  // blocked until the handler returns, then taken with the default action
}

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kEndingSignals) sigaddset(&set, s);
  for (const int s : kFaultSignals) sigaddset(&set, s);
  return set;
}

// Keeps the handlers out while a slot and the file it names change together.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = HandledSignals();
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

void Install(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction previous {};
  if (sigaction(signalNumber, nullptr, &previous) != 0) return;
  // Ignored by whoever started us, or taken by a tool (a sanitizer): left so.
  if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = HandledSignals();
  action.sa_flags = flags;
  sigaction(signalNumber, &action, nullptr);
}

void RandomName(char (&name)[kNameBytes]) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kRandomLetters] = {};
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's randomness a clock and the process id still make
    // clashes rare; O_EXCL makes them harmless.
    static unsigned counter = 0;
    unsigned seed = static_cast<unsigned>(getpid()) * 2654435761U ^ static_cast<unsigned>(time(nullptr)) ^ ++counter;
    for (unsigned char& b : bytes) {
      seed = seed * 1103515245U + 12345U;
      b = static_cast<unsigned char>(seed >> 16);
    }
  }
  std::memcpy(name, kTemporaryPrefix, sizeof(kTemporaryPrefix) - 1);
  for (int k = 0; k < kRandomLetters; ++k) {
    name[sizeof(kTemporaryPrefix) - 1 + static_cast<std::size_t>(k)] = kLetters[bytes[k] % (sizeof(kLetters) - 1)];
  }
  name[kNameBytes - 1] = '\0';
}

// The first free slot (with the signals held), or -1.
int FreeSlot() {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slots[slot].used == 0) return slot;
  }
  return -1;
}

void Hold(int slot, int folder, const char (&name)[kNameBytes]) {
  slots[slot].folder = folder;
  std::memcpy(slots[slot].name, name, kNameBytes);
  slots[slot].used = 1;
}

// Makes something under a fresh temporary name in `folder` (`make` gives 0
// or the error number), trying other names while one is taken; the name made
// is held in `slot` for removal on signals. Gives 0 or the error number.
template <typename Make>
int UnderTemporaryName(int folder, int& slot, Make make) {
  constexpr int kAttempts = 100;
  int error = EEXIST;
  for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
    char name[kNameBytes];
    RandomName(name);
    const SignalsHeld held;
    const int free = FreeSlot();
    if (free < 0) return EMFILE;
    error = make(static_cast<const char*>(name));
    if (error == 0) {
      Hold(free, folder, name);
      slot = free;
    }
  }
  return error;
}

// A file's access ACL, as libacl reads it; none where its file system has none.
struct AccessList {
  explicit AccessList(int fd) : acl(acl_get_fd(fd)), readable(acl != nullptr || errno == ENOTSUP || errno == ENOSYS) {}
  ~AccessList() {
    if (acl != nullptr) acl_free(acl);
  }
  AccessList(const AccessList&) = delete;
  AccessList& operator=(const AccessList&) = delete;

  // More than the permission bits say.
  bool Extended() const { return acl != nullptr && acl_equiv_mode(acl, nullptr) == 1; }

  void LimitOwningGroupToOthers() const {
    acl_permset_t group = nullptr;
    acl_permset_t others = nullptr;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
      acl_tag_t tag = ACL_UNDEFINED_TAG;
      acl_get_tag_type(entry, &tag);
      if (tag == ACL_GROUP_OBJ) acl_get_permset(entry, &group);
      if (tag == ACL_OTHER) acl_get_permset(entry, &others);
    }
    if (group == nullptr || others == nullptr) return;
    for (const int perm : {ACL_READ, ACL_WRITE, ACL_EXECUTE}) {
      const auto bit = static_cast<acl_perm_t>(perm);
      if (acl_get_perm(others, bit) != 1) acl_delete_perm(group, bit);
    }
  }

  acl_t acl;
  bool readable;
};

bool unnamedFiles = true;

std::string ProcName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  for (const int s : kEndingSignals) Install(s, OnEndingSignal, 0);
  for (const int s : kFaultSignals) Install(s, OnFaultSignal, static_cast<int>(SA_RESETHAND));
}

void UseUnnamedFiles(bool use) { unnamedFiles = use; }

// --- the output ---------------------------------------------------------------

OutputFile::OutputFile(const Destination& destination) : path_(destination.Path()) {
  destination.Check();
  RemoveTemporaryFilesOnSignals();
  if (destination.KindOfPlace() == Destination::Kind::kDescriptor) {
    fd_ = destination.Descriptor();
    ownDescriptor_ = true;
    return;
  }
  const std::string& fileRequiredReason = destination.FileRequiredReason();
  // Opened without creating or truncating anything: what it is decides how
  // it is written. A link is followed only where the shared-folder rule
  // allows. A writer that takes only a file never waits for a pipe's reader.
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (fileRequiredReason.empty() ? 0 : O_NONBLOCK);
  int fd = open(path_.c_str(), flags | O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP) {
    if (const std::string why = RefusedLink(path_); !why.empty()) {
      throw OutputError(Refusal(RefusedAction::kWrite, path_, why));
    }
    fd = open(path_.c_str(), flags);
  }
  if (fd < 0) {
    const int error = errno;
    // A pipe without a reader, opened without waiting.
    if (error == ENXIO && !fileRequiredReason.empty()) {
      throw OutputError(Refusal(RefusedAction::kWrite, path_, fileRequiredReason));
    }
    if (error != ENOENT) {
      throw OutputError(
          Refusal(error == ENOTDIR ? RefusedAction::kCreate : RefusedAction::kWrite, path_, ErrorText(error)));
    }
    CreateTemporary(nullptr, -1);
    return;
  }
  struct stat opened {};
  if (fstat(fd, &opened) != 0) {
    const int error = errno;
    close(fd);
    throw OutputError(Refusal(RefusedAction::kWrite, path_, ErrorText(error)));
  }
  const Classification openedAs = Classify(opened);
  if (openedAs.refusal.empty() && openedAs.kind == Destination::Kind::kNode && fileRequiredReason.empty()) {
    fd_ = fd;
    return;
  }
  // Not one byte is written through it; it is held only for its access rights.
  const struct Closed {
    int fd;
    ~Closed() { close(fd); }
  } replaced{fd};
  if (!openedAs.refusal.empty()) throw OutputError(Refusal(RefusedAction::kWrite, path_, openedAs.refusal));
  if (openedAs.kind == Destination::Kind::kNode) {
    throw OutputError(Refusal(RefusedAction::kWrite, path_, fileRequiredReason));
  }
  CreateTemporary(&opened, replaced.fd);
}

void OutputFile::CreateTemporary(const struct ::stat* replaced, int replacedFd) {
  const auto [folder, base] = SplitName(path_);
  base_ = base;
  folder_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) throw OutputError(Refusal(RefusedAction::kCreate, path_, ErrorText(errno)));
  // A named file that will take another's place is owner-only until it has
  // that file's permissions, which may be stricter than the umask's.
  if (!CreateUnnamed()) CreateNamed(replaced != nullptr ? 0600 : 0666);
  if (replaced != nullptr) KeepAttributesOf(*replaced, replacedFd);
}

bool OutputFile::CreateUnnamed() {
  // Nobody can open a file without a name: its first permissions do not matter.
  if (!unnamedFiles) return false;
  const int fd = openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return false;  // not on this file system (or not allowed): a named file reports why
  // It is linked in through its /proc name, which must be there.
  struct stat link {};
  if (fstatat(AT_FDCWD, ProcName(fd).c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  unnamed_ = true;
  return true;
}

void OutputFile::CreateNamed(mode_t mode) {
  int fd = -1;
  // Readable too: a writer may read back what it wrote (the video index).
  const int error = UnderTemporaryName(folder_, slot_, [&](const char* name) {
    fd = openat(folder_, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    return fd >= 0 ? 0 : errno;
  });
  if (error == 0) {
    fd_ = fd;
    return;
  }
  close(folder_);
  folder_ = -1;
  throw OutputError(Refusal(
      RefusedAction::kCreate, path_,
      Translate("no new file can be made in the folder '%1%' (%2%)", SplitName(path_).first, ErrorText(error))));
}

void OutputFile::KeepAttributesOf(const struct ::stat& replaced, int replacedFd) {
  mode_t mode = replaced.st_mode & 0777;
  // Owner and group as they were where this process may set them (root, or
  // a group it belongs to); a group it cannot give gets no more than others.
  const bool groupKept =
      fchown(fd_, replaced.st_uid, replaced.st_gid) == 0 || fchown(fd_, static_cast<uid_t>(-1), replaced.st_gid) == 0;
  if (!groupKept) mode &= static_cast<mode_t>(~070U) | ((mode & 07U) << 3U);
  const AccessList access(replacedFd);
  if (!access.readable) {
    const int error = errno;
    Discard();
    throw OutputError(Refusal(RefusedAction::kReplace, path_,
                              Translate("its access control list cannot be read: %1%", ErrorText(error))));
  }
  if (access.Extended()) {
    // Its named users and groups are kept too, as coreutils' copy_acl keeps them;
    // where they cannot be, the file is left as it was rather than opened wider.
    if (!groupKept) access.LimitOwningGroupToOthers();
    if (acl_set_fd(fd_, access.acl) != 0) {
      const int error = errno;
      Discard();
      throw OutputError(Refusal(RefusedAction::kReplace, path_,
                                Translate("its access control list cannot be kept: %1%", ErrorText(error))));
    }
    return;
  }
  if (fchmod(fd_, mode) != 0) {
    const int error = errno;
    Discard();
    throw OutputError(Refusal(RefusedAction::kCreate, path_, ErrorText(error)));
  }
}

OutputFile::~OutputFile() {
  if (!committed_) Discard();
}

void OutputFile::Write(const void* data, std::size_t bytes) {
  if (fd_ < 0) throw OutputError(Refusal(RefusedAction::kWrite, path_, Translate("already closed")));
  const auto* p = static_cast<const unsigned char*>(data);
  while (bytes > 0) {
    const ssize_t written = ::write(fd_, p, bytes);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A descriptor left non-blocking by whoever opened it: wait for room.
        struct pollfd ready {
          fd_, POLLOUT, 0
        };
        poll(&ready, 1, -1);
        continue;
      }
      throw OutputError(Refusal(RefusedAction::kWrite, path_, ErrorText(errno)));
    }
    p += written;
    bytes -= static_cast<std::size_t>(written);
  }
}

void OutputFile::Commit() {
  if (committed_) return;
  if (ownDescriptor_) {
    fd_ = -1;
    committed_ = true;
    return;
  }
  if (unnamed_) {
    CommitUnnamed();
    return;
  }
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    const int error = errno;
    Discard();
    throw OutputError(Refusal(RefusedAction::kWrite, path_, ErrorText(error)));
  }
  if (slot_ >= 0) {
    const SignalsHeld held;
    if (renameat(folder_, slots[slot_].name, folder_, base_.c_str()) != 0) {
      const int error = errno;
      Discard();
      throw OutputError(Refusal(RefusedAction::kWrite, path_, ErrorText(error)));
    }
    slots[slot_].used = 0;
    slot_ = -1;
  }
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
  committed_ = true;
}

void OutputFile::CommitUnnamed() {
  // A closing error (a file system that writes late) must come before the
  // file is put in place: the descriptor is closed first, a copy of it kept
  // for the link.
  const int keep = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  const int error = keep < 0 ? errno : 0;
  if (keep < 0 || close(fd_) != 0) {
    const int closeError = keep < 0 ? error : errno;
    if (keep >= 0) close(keep);
    fd_ = -1;
    Discard();
    throw OutputError(Refusal(RefusedAction::kWrite, path_, ErrorText(closeError)));
  }
  fd_ = keep;
  // A new name is linked at once. linkat cannot replace a name: for one
  // that is taken the file gets a temporary name of its own for a moment,
  // then is renamed over it.
  int failure = linkat(AT_FDCWD, ProcName(fd_).c_str(), folder_, base_.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  if (failure == EEXIST) {
    std::string linked;
    failure = UnderTemporaryName(folder_, slot_, [&](const char* name) {
      linked = name;
      return linkat(AT_FDCWD, ProcName(fd_).c_str(), folder_, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    });
    if (failure == 0) {
      const SignalsHeld held;
      failure = renameat(folder_, linked.c_str(), folder_, base_.c_str()) == 0 ? 0 : errno;
      if (failure == 0) {
        slots[slot_].used = 0;
        slot_ = -1;
      }
    }
  }
  if (failure != 0) {
    Discard();
    throw OutputError(Refusal(RefusedAction::kWrite, path_, ErrorText(failure)));
  }
  close(fd_);
  fd_ = -1;
  unnamed_ = false;
  close(folder_);
  folder_ = -1;
  committed_ = true;
}

void OutputFile::Discard() noexcept {
  if (fd_ >= 0 && !ownDescriptor_) close(fd_);  // an unnamed file goes with its last descriptor
  fd_ = -1;
  unnamed_ = false;
  if (slot_ >= 0) {
    const SignalsHeld held;
    unlinkat(folder_, slots[slot_].name, 0);
    slots[slot_].used = 0;
    slot_ = -1;
  }
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
}

}  // namespace newyear
