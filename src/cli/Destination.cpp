#include "cli/Destination.h"

#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "cli/FolderRules.h"
#include "cli/FramePattern.h"
#include "cli/StandardStreams.h"
#include "cli/Translate.h"
#include "text/Digits.h"

namespace newyear {

namespace {

constexpr int kMaxLinks = 40;  // as many as the kernel follows in one name

std::optional<int> Number(std::string_view digits) {
  if (digits.size() > 9) return std::nullopt;
  const std::optional<std::uint64_t> value = DigitsValue(digits);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A folder opened only to be looked at (O_PATH), closed when dropped.
class HeldFolder {
 public:
  explicit HeldFolder(const std::string& name) : fd_(open(name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~HeldFolder() {
    if (fd_ >= 0) close(fd_);
  }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  std::optional<std::pair<dev_t, ino_t>> Identity() const {
    struct stat status {};
    if (fd_ < 0 || fstat(fd_, &status) != 0) return std::nullopt;
    return std::pair{status.st_dev, status.st_ino};
  }

 private:
  int fd_;
};

// Whether `folder` (resolved by the kernel: /dev/fd, /proc/self/fd,
// /proc/PID/task/TID/fd...) is the descriptor folder of this process or of
// one of its threads. Both are held open while compared, so procfs keeps
// their inode numbers.
bool IsOwnDescriptorFolder(const std::string& folder) {
  const HeldFolder named(folder);
  const auto identity = named.Identity();
  if (!identity) return false;
  std::vector<std::string> own{"/proc/self/fd"};
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] != '.') own.push_back(std::string("/proc/self/task/") + entry->d_name + "/fd");
    }
    closedir(tasks);
  }
  return std::ranges::any_of(
      own, [&](const std::string& candidate) { return HeldFolder(candidate).Identity() == identity; });
}

std::string RealFolder(const std::string& folder) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

const char* StreamName(int descriptor) {
  switch (descriptor) {
    case 0: return ForTranslation("standard input");
    case 1: return ForTranslation("standard output");
    default: return ForTranslation("standard error");
  }
}

}  // namespace

Classification Classify(const struct ::stat& status) {
  if (S_ISDIR(status.st_mode)) return {Destination::Kind::kFile, ErrorText(EISDIR)};
  if (S_ISBLK(status.st_mode))
    return {Destination::Kind::kFile, Translate("it is a block device, and those are never written")};
  if (S_ISREG(status.st_mode)) return {Destination::Kind::kFile, ""};
  return {Destination::Kind::kNode, ""};
}

std::string ErrorText(int error) { return std::strerror(error); }

std::string Refusal(RefusedAction action, const std::string& path, const std::string& reason) {
  // A message of its own for each action: a translation words the whole line.
  switch (action) {
    case RefusedAction::kWrite: return Translate("cannot write '%1%': %2%", path, reason);
    case RefusedAction::kCreate: return Translate("cannot create '%1%': %2%", path, reason);
    case RefusedAction::kReplace: return Translate("cannot replace '%1%': %2%", path, reason);
  }
  return {};
}

OutputError WriteOutOfMemory(const std::string& path) {
  return OutputError(Refusal(RefusedAction::kWrite, path, NotEnoughMemory()));
}

std::optional<int> OwnDescriptorNamed(const std::string& path) {
  if (path == "-") return STDOUT_FILENO;
  // As the shell treats them, also where /dev holds no such links.
  if (path == "/dev/stdin") return STDIN_FILENO;
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  std::string name = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    const auto [folder, base] = SplitName(name);
    if (base.empty() || base == "." || base == "..") return std::nullopt;
    if (IsOwnDescriptorFolder(folder)) return Number(base);
    // A symbolic link to such a name is followed one step further.
    const std::string realFolder = RealFolder(folder);
    if (realFolder.empty()) return std::nullopt;
    name = Join(realFolder, base);
    std::array<char, PATH_MAX> target{};
    const ssize_t length = readlink(name.c_str(), target.data(), target.size() - 1);
    if (length <= 0) return std::nullopt;  // not a link: an ordinary name
    const std::string next(target.data(), static_cast<std::size_t>(length));
    name = next[0] == '/' ? next : Join(realFolder, next);
  }
  return std::nullopt;
}

Destination Destination::Find(const std::string& path) {
  Destination d;
  d.path_ = path;
  if (path.empty()) {
    d.refusal_ = Translate("an empty name is no file name");
    return d;
  }
  if (const std::optional<int> descriptor = OwnDescriptorNamed(path)) {
    d.FindDescriptor(*descriptor);
    return d;
  }
  if (const std::string why = RefusedLink(path); !why.empty()) {
    d.Refuse(RefusedAction::kWrite, why);
    return d;
  }
  struct stat existing {};
  if (stat(path.c_str(), &existing) != 0) {
    const int error = errno;
    if (error == ENOENT) {
      d.FindFile(nullptr);  // a new name (or a dangling link, which is replaced)
    } else {
      const bool creating = error == ENOTDIR || error == EACCES || error == ENAMETOOLONG;
      d.Refuse(creating ? RefusedAction::kCreate : RefusedAction::kWrite, ErrorText(error));
    }
    return d;
  }
  const Classification existingAs = Classify(existing);
  if (!existingAs.refusal.empty()) {
    d.Refuse(RefusedAction::kWrite, existingAs.refusal);
  } else if (existingAs.kind == Kind::kFile) {
    d.FindFile(&existing);
  } else {
    d.kind_ = Kind::kNode;
    // A socket in the file system cannot be opened; one as a descriptor can be written.
    if (S_ISSOCK(existing.st_mode)) d.Refuse(RefusedAction::kWrite, ErrorText(ENXIO));
    d.node_ = Node{existing.st_dev, existing.st_ino};
  }
  return d;
}

void Destination::FindDescriptor(int descriptor) {
  kind_ = Kind::kDescriptor;
  descriptor_ = descriptor;
  const int flags = fcntl(descriptor, F_GETFL);
  if (StandardDescriptorWasClosed(descriptor)) {
    // Translators: %1% is "standard input", "standard output" or "standard error".
    Refuse(RefusedAction::kWrite, Translate("%1% is closed", Translate(StreamName(descriptor))));
    return;
  }
  if (flags < 0) {
    Refuse(RefusedAction::kWrite, ErrorText(errno));
    return;
  }
  if ((flags & O_ACCMODE) == O_RDONLY) {
    Refuse(RefusedAction::kWrite, Translate("descriptor %1% is open for reading only", descriptor));
    return;
  }
  struct stat open {};
  if (fstat(descriptor, &open) != 0) return;
  node_ = Node{open.st_dev, open.st_ino};
  if (S_ISREG(open.st_mode)) {
    // The file's name, to tell it from an output that would replace it.
    std::array<char, PATH_MAX> name{};
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = readlink(link.c_str(), name.data(), name.size() - 1);
    const std::string text(name.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
    constexpr std::string_view kDeleted = " (deleted)";
    if (!text.empty() && text[0] == '/' &&
        (text.size() < kDeleted.size() ||
         text.compare(text.size() - kDeleted.size(), kDeleted.size(), kDeleted) != 0)) {
      canonical_ = text;
    }
  }
}

namespace {

// Why the access ACL of the file at `path` would be lost in `folder` (its
// file system has none), or "".
std::string AclLoss(const std::string& path, const std::string& folder) {
  if (acl_extended_file(path.c_str()) != 1) return "";
  acl_t folderAcl = acl_get_file(folder.c_str(), ACL_TYPE_ACCESS);
  const int error = errno;
  if (folderAcl != nullptr) {
    acl_free(folderAcl);
    return "";
  }
  return error == ENOTSUP ? Translate("its access control list cannot be kept: %1%", ErrorText(error)) : "";
}

}  // namespace

void Destination::FindFile(const struct ::stat* existing) {
  kind_ = Kind::kFile;
  const auto [folder, base] = SplitName(path_);
  if (base.empty() || base == "." || base == "..") {
    // Nothing of that name yet: it is no folder, only named like one.
    Refuse(existing != nullptr ? RefusedAction::kWrite : RefusedAction::kCreate,
           existing != nullptr ? ErrorText(EISDIR) : Translate("a name ending in '/' names a folder, not a file"));
    return;
  }
  const std::string realFolder = RealFolder(folder);
  if (realFolder.empty()) {
    // Like other tools, no folder is made for an output: the user is told which one is missing.
    const int error = errno;
    Refuse(RefusedAction::kCreate,
           error == ENOENT ? Translate("the folder '%1%' does not exist", folder) : ErrorText(error));
    return;
  }
  struct stat folderStat {};
  if (stat(realFolder.c_str(), &folderStat) != 0) {
    Refuse(RefusedAction::kCreate, ErrorText(errno));
    return;
  }
  canonical_ = Join(realFolder, base);
  if (existing != nullptr) node_ = Node{existing->st_dev, existing->st_ino};
  const RefusedAction making = existing != nullptr ? RefusedAction::kReplace : RefusedAction::kCreate;
  if (realFolder == "/dev" || StartsWith(realFolder, "/dev/")) {
    Refuse(making, Translate("no file is created or replaced in /dev"));
    return;
  }
  // The rights the temporary file and the rename will need.
  if (faccessat(AT_FDCWD, realFolder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    Refuse(making, Translate("no new file can be made in the folder '%1%' (%2%)", folder, ErrorText(errno)));
    return;
  }
  // A file mounted on its name cannot be renamed over: the kernel would
  // refuse only at the end of the work.
  struct statx mount {};
  if (existing != nullptr && statx(AT_FDCWD, path_.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &mount) == 0 &&
      (mount.stx_attributes_mask & mount.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
    Refuse(RefusedAction::kReplace, Translate("a file is mounted on that name, and a mount point cannot be replaced"));
    return;
  }
  struct stat entry {};
  if (lstat(canonical_.c_str(), &entry) == 0 && !MayReplaceInFolder(folderStat, entry)) {
    Refuse(RefusedAction::kReplace, Translate("%1% (another user's file in a sticky folder)", ErrorText(EPERM)));
    return;
  }
  // An access ACL that the new file could not have, in a folder whose file
  // system has none, would be lost: refused before the work.
  if (const std::string lost = existing != nullptr ? AclLoss(path_, realFolder) : ""; !lost.empty()) {
    Refuse(RefusedAction::kReplace, lost);
    return;
  }
  // A file this user may not write is left alone, as the shell's '>' leaves
  // it, though the folder would let a rename replace it.
  if (existing != nullptr && faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
    Refuse(RefusedAction::kWrite, ErrorText(errno));
  }
}

Destination Destination::WithFileRequired(const std::string& why) const {
  Destination d = *this;
  d.fileRequiredReason_ = why;
  if (d.refusal_.empty() && kind_ != Kind::kFile) d.Refuse(RefusedAction::kWrite, why);
  return d;
}

void Destination::Refuse(RefusedAction action, const std::string& reason) { refusal_ = Refusal(action, path_, reason); }

void Destination::Check() const {
  if (!refusal_.empty()) throw OutputError(refusal_);
}

bool Destination::SamePlaceAs(const Destination& other) const {
  if (kind_ == Kind::kDescriptor && other.kind_ == Kind::kDescriptor && descriptor_ == other.descriptor_) return true;
  if (!canonical_.empty() && canonical_ == other.canonical_) return true;
  // Two names of one file are each replaced on their own.
  if (kind_ == Kind::kFile && other.kind_ == Kind::kFile) return false;
  return node_ && other.node_ && *node_ == *other.node_;
}

std::optional<std::int64_t> FrameReaching(const FramePattern& pattern, std::int64_t first, std::int64_t last,
                                          const Destination& destination) {
  std::vector<FramePattern> patterns{pattern};
  // The pattern with its folder's links resolved, where the folder holds no
  // conversion of its own.
  const auto [folder, base] = SplitName(pattern.Text());
  if (folder.find('%') == std::string::npos) {
    const std::string realFolder = RealFolder(folder);
    if (!realFolder.empty()) {
      std::string escaped;
      for (const char c : realFolder) escaped += c == '%' ? std::string("%%") : std::string(1, c);
      try {
        patterns.push_back(FramePattern::Parse(Join(escaped, base)));
      } catch (const FramePatternError&) {
        // Only the pattern as written is compared.
      }
    }
  }
  for (const FramePattern& p : patterns) {
    for (const std::string& name : {destination.Path(), destination.CanonicalName()}) {
      if (name.empty()) continue;
      const std::optional<std::int64_t> frame = p.NumberOf(name);
      if (frame && *frame >= first && *frame <= last) return frame;
    }
  }
  return std::nullopt;
}

}  // namespace newyear
