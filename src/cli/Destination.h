// Where an output's bytes will go, found from its name before anything is
// written: so that every refusal comes before the work, and two outputs that
// name one place are told apart.
//
// A name is one of three things:
//  - one of the process's own descriptors: "-" (standard output),
//    /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a symbolic
//    link to one of them (as the shell and gawk treat these names); written
//    through that descriptor, so nothing is created or renamed in /dev;
//  - an existing character device, pipe or socket, written in place;
//  - a file in a folder, written under a temporary name and renamed over
//    the name when complete (a symbolic link of that name is replaced, not
//    followed). No file is created or replaced in /dev, and a block device
//    is never written.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace newyear {

class FramePattern;

class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a refused output could not do to its place.
enum class RefusedAction { kWrite, kCreate, kReplace };

class Destination {
 public:
  enum class Kind {
    kDescriptor,  // one of the process's own descriptors
    kNode,        // an existing character device, pipe or socket
    kFile,        // a file name in a folder
  };

  // Looks at the name and its folder; never throws for a name that cannot
  // be written (Check does), never creates, opens for writing or changes
  // anything.
  static Destination Find(const std::string& path);

  // The same destination for a writer that needs a regular file of its own
  // (one that seeks back): a descriptor, device or pipe is refused, `why`
  // saying so, and the file is opened so that a pipe never makes it wait.
  Destination WithFileRequired(const std::string& why) const;
  // `why` of WithFileRequired, or "" when any place will do.
  const std::string& FileRequiredReason() const { return fileRequiredReason_; }

  // Throws OutputError ("cannot create 'NAME': REASON" and the like) when the
  // name cannot be written: empty, a folder or a name ending in '/', a block
  // device, a missing folder, a folder without the right to create in it, a
  // file in a sticky folder that another user owns, a file mounted on the
  // name, a file whose access ACL its folder's file system cannot keep, a
  // file this user may not write (as the shell's '>' refuses it), a name in
  // /dev, a closed descriptor.
  void Check() const;
  bool Writable() const { return refusal_.empty(); }

  // Both reach one place: the same descriptor, device, pipe or open file, or
  // the same name in the same folder.
  bool SamePlaceAs(const Destination& other) const;

  const std::string& Path() const { return path_; }
  Kind KindOfPlace() const { return kind_; }
  // The descriptor for kDescriptor, else -1.
  int Descriptor() const { return descriptor_; }
  // The full name with every symbolic link of its folder resolved, for a
  // file name (and for a descriptor open on a named file); else "".
  const std::string& CanonicalName() const { return canonical_; }

 private:
  struct Node {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Node&) const = default;
  };

  void Refuse(RefusedAction action, const std::string& reason);
  void FindDescriptor(int descriptor);
  void FindFile(const struct ::stat* existing);

  std::string path_;
  Kind kind_ = Kind::kFile;
  int descriptor_ = -1;
  std::optional<Node> node_;  // what the name reaches now, if anything
  std::string canonical_;
  std::string refusal_;  // the line Check throws, empty when writable
  std::string fileRequiredReason_;
};

// How a place is written, decided from what stat or fstat says it is, for a
// name looked at before the work and for the descriptor then opened alike: a
// regular file is replaced (kFile), a character device, pipe or socket is
// written in place (kNode), a folder or a block device is refused.
struct Classification {
  Destination::Kind kind = Destination::Kind::kFile;
  std::string refusal;  // why it is refused, or empty
};
Classification Classify(const struct ::stat& status);

// The system's text for an error number, as every refusal gives it.
std::string ErrorText(int error);

// "cannot write 'PATH': REASON" (create, replace), the one form of a refused output.
std::string Refusal(RefusedAction action, const std::string& path, const std::string& reason);

// "cannot write 'PATH': not enough memory", for an output whose own work ran out of it.
OutputError WriteOutOfMemory(const std::string& path);

// The descriptor of this process that a name stands for, as Destination
// describes; none for every other name. The kernel resolves the name's
// folder, which stands for descriptors when it is the same folder (device
// and inode) as one of this process's own descriptor folders under /proc.
std::optional<int> OwnDescriptorNamed(const std::string& path);

// The frame from `first` to `last` whose file name under `pattern` reaches
// `destination`'s place, if any (the names compared with the folders' links
// resolved, so "./f1.png" is "f1.png").
std::optional<std::int64_t> FrameReaching(const FramePattern& pattern, std::int64_t first, std::int64_t last,
                                          const Destination& destination);

}  // namespace newyear
