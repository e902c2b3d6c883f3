// Where an output goes, found from its name before anything is written: what
// each name is, why some are refused, which two names reach one place, and
// which frame of a PNG pattern reaches another output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "cli/Destination.h"
#include "cli/FramePattern.h"

namespace newyear {
namespace {

namespace fs = std::filesystem;

// The status record is filled in by hand, so a block device or a socket can be judged without one
// on the machine and without the rights to make one.
TEST(Classify, WhatAPlaceIsDecidesHowItIsWritten) {
  struct Case {
    const char* name;
    mode_t type;
    Destination::Kind kind;
    const char* refusal;
  };
  // clang-format off
  const Case cases[] = {
      {"a regular file", S_IFREG, Destination::Kind::kFile, ""},
      {"a character device", S_IFCHR, Destination::Kind::kNode, ""},
      {"a pipe", S_IFIFO, Destination::Kind::kNode, ""},
      {"a socket", S_IFSOCK, Destination::Kind::kNode, ""},
      {"a folder", S_IFDIR, Destination::Kind::kFile, "Is a directory"},
      {"a block device", S_IFBLK, Destination::Kind::kFile, "it is a block device, and those are never written"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // All fields but st_mode stay zero, so the answer rests on the type bits, joined with ordinary
    // 0644 permissions.
    struct stat status {};
    status.st_mode = c.type | 0644;
    const Classification what = Classify(status);
    EXPECT_EQ(what.refusal, c.refusal) << c.name;
    // A refused place has no kind worth comparing; the kFile in the folder and block device rows
    // only fills the field.
    if (what.refusal.empty()) {
      EXPECT_EQ(what.kind, c.kind) << c.name;
    }
  }
}

// Names looked at in a folder of their own, the working folder while the test runs.
class DestinationTest : public ::testing::Test {
 protected:
  // mkdtemp writes the folder's real name over the XXXXXX, so it needs a string it may change. The
  // old working folder is noted before the move, for TearDown to go back to.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "newyear-destination-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // Free of links, because the tests build expected canonical names from it; a temporary folder
    // reached through a link would make them differ.
    folder_ = fs::canonical(pattern);
    previous_ = fs::current_path();
    fs::current_path(folder_);
  }
  // The working folder is left before it is deleted, so that the process is not left standing in a
  // folder that no longer exists.
  void TearDown() override {
    for (const int fd : descriptors_) close(fd);
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  // The fixture owns the descriptor and closes it in TearDown; a test only uses its number, mostly
  // inside a /dev/fd name. The 0644 matters only when the flags ask for creation.
  int Open(const char* name, int flags) {
    const int fd = open(name, flags | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << name;
    descriptors_.push_back(fd);
    return fd;
  }

  fs::path folder_;
  fs::path previous_;
  // Closed in TearDown; a test that opens one without Open, as with the socket, adds it here
  // itself.
  std::vector<int> descriptors_;
};

// Find is called outside the try, so a refusal must be kept in the Destination it returns and come
// out as an OutputError only from Check. Writable has to agree with Check for every row.
TEST_F(DestinationTest, WhatEachNameIsOrWhyItIsRefused) {
  std::ofstream("file") << "x";
  fs::create_directory("folder");
  fs::create_symlink("file", "link");
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  descriptors_.push_back(sock);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A relative name, found through the working folder: sun_path is a short array, and the full
  // path of a temporary folder might not fit. The bind below is what makes the socket appear in
  // the folder.
  std::strcpy(address.sun_path, "socket");
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // The number is known only once the file is open, so the name is put together here. "/dev/fd/"
  // has eight characters, hence the substr(8) below that gives the bare number for the message.
  const std::string readOnly = "/dev/fd/" + std::to_string(Open("file", O_RDONLY));
  const std::string here = folder_.string();
  struct Case {
    std::string name;
    Destination::Kind kind;
    std::string canonical;  // for a writable name
    std::string refusal;    // "" when writable
  };
  // clang-format off
  const Case cases[] = {
      {"new.raw", Destination::Kind::kFile, here + "/new.raw", ""},
      {"file", Destination::Kind::kFile, here + "/file", ""},
      {"./folder/../file", Destination::Kind::kFile, here + "/file", ""},
      {"link", Destination::Kind::kFile, here + "/link", ""},  // the link is replaced, not followed
      {"pipe", Destination::Kind::kNode, "", ""},
      {"/dev/null", Destination::Kind::kNode, "", ""},
      {"-", Destination::Kind::kDescriptor, "", ""},
      {"", Destination::Kind::kFile, "", "an empty name is no file name"},
      {"folder", Destination::Kind::kFile, "", "cannot write 'folder': Is a directory"},
      {"new/", Destination::Kind::kFile, "", "cannot create 'new/': a name ending in '/' names a folder, not a file"},
      {"missing/f.raw", Destination::Kind::kFile, "",
       "cannot create 'missing/f.raw': the folder 'missing' does not exist"},
      {"file/f.raw", Destination::Kind::kFile, "", "cannot create 'file/f.raw': Not a directory"},
      {"socket", Destination::Kind::kNode, "", "cannot write 'socket': No such device or address"},
      {"/dev/newyear-new", Destination::Kind::kFile, "",
       "cannot create '/dev/newyear-new': no file is created or replaced in /dev"},
      {"/dev/fd/999", Destination::Kind::kDescriptor, "", "cannot write '/dev/fd/999': Bad file descriptor"},
      {readOnly, Destination::Kind::kDescriptor, "",
       "cannot write '" + readOnly + "': descriptor " + readOnly.substr(8) + " is open for reading only"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.name + "'");
    const Destination d = Destination::Find(c.name);
    EXPECT_EQ(d.Writable(), c.refusal.empty());
    std::string refusal;
    try {
      // When nothing is thrown the refusal stays empty, so one comparison below covers both
      // writable and refused rows.
      d.Check();
    } catch (const OutputError& e) {
      refusal = e.what();
    }
    EXPECT_EQ(refusal, c.refusal);
    // The kind and canonical name of a refused place are not compared, so those columns are only
    // fillers in such rows.
    if (!c.refusal.empty()) continue;
    EXPECT_EQ(d.KindOfPlace(), c.kind);
    EXPECT_EQ(d.CanonicalName(), c.canonical);
  }
  // Looking at a name must leave the folder alone: after all the rows "new.raw" has still not been
  // created and "file" is still there.
  EXPECT_TRUE(fs::is_regular_file("file") && !fs::exists("new.raw")) << "nothing is made or changed";
}

// What counts as one place depends on the kind. Files are compared by resolved folder and last
// name, so a link or hard link to "a" is another place, since writing one leaves the other.
// Devices and descriptors are compared by what they reach, so /dev/null and a descriptor open on
// it are the same.
TEST_F(DestinationTest, TwoNamesOfOnePlace) {
  std::ofstream("a") << "a";
  fs::create_directory("sub");
  fs::create_symlink("sub", "via");
  fs::create_symlink("a", "link-to-a");
  fs::create_hard_link("a", "hard-a");
  // The two descriptors are named through different folders, /dev/fd and /proc/self/fd, so both
  // spellings take part in the comparisons.
  const std::string writingA = "/dev/fd/" + std::to_string(Open("a", O_WRONLY));
  const std::string writingNull = "/proc/self/fd/" + std::to_string(Open("/dev/null", O_WRONLY));
  struct Case {
    std::string first;
    std::string second;
    bool same;
  };
  // clang-format off
  const Case cases[] = {
      {"a", "a", true},
      {"a", "./a", true},
      {"a", folder_.string() + "/a", true},
      {"sub/f", "via/f", true},  // the same name once the folder's links are resolved
      {"sub/f", "sub/g", false},
      {"a", "b", false},
      // Two names of one file are each replaced on their own.
      {"a", "link-to-a", false},
      {"a", "hard-a", false},
      {"-", "/dev/stdout", true},
      {"-", "/dev/fd/1", true},
      {writingNull, writingA, false},
      {"/dev/null", "/dev/null", true},
      {"/dev/null", writingNull, true},
      {"/dev/null", "/dev/zero", false},
      // A descriptor open on a file reaches it under each of its names.
      {writingA, "a", true},
      {writingA, "hard-a", true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.first + "' and '" + c.second + "'");
    const Destination first = Destination::Find(c.first);
    const Destination second = Destination::Find(c.second);
    // Asked both ways round, because a pair may mix kinds, such as a descriptor and a file, and
    // the answer must not depend on which comes first.
    EXPECT_EQ(first.SamePlaceAs(second), c.same);
    EXPECT_EQ(second.SamePlaceAs(first), c.same);
  }
}

// The frame range includes both ends: with 1 to 3, "f3.png" is frame 3 and "f4.png" none. In the
// row with %x the first f of "fff.png" is the pattern's own letter and the other two are the
// number, ff, which is 255. Zero padding must match as well, so "f120.png" is not frame 120 of
// "f%04d.png".
TEST_F(DestinationTest, TheFrameWhosePngReachesAnotherOutput) {
  fs::create_directory("shots");
  fs::create_symlink("shots", "via");
  struct Case {
    const char* pattern;
    std::int64_t first;
    std::int64_t last;
    std::string destination;
    // Empty when no frame from first to last is written to the destination.
    std::optional<std::int64_t> frame;
  };
  // clang-format off
  const Case cases[] = {
      {"f%d.png", 1, 3, "f2.png", 2},
      {"f%d.png", 1, 3, "./f2.png", 2},
      {"./f%d.png", 1, 3, "f3.png", 3},
      {"f%d.png", 1, 3, "f4.png", std::nullopt},  // after the last frame
      {"f%d.png", 5, 9, "f4.png", std::nullopt},  // before the first
      {"f%04d.png", 1, 300, "f0120.png", 120},
      {"f%04d.png", 1, 300, "f120.png", std::nullopt},  // a name the pattern never writes
      {"f%x.png", 1, 300, "fff.png", 255},
      {"shots/f%d.png", 1, 9, "via/f7.png", 7},
      {"via/f%d.png", 1, 9, "shots/f7.png", 7},
      {"f%d.png", 1, 3, "g2.png", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " and '" + c.destination + "'");
    // None of the PNG files exists; the answer comes from the names and the folders they lie in,
    // with "via" resolved to "shots".
    EXPECT_EQ(FrameReaching(FramePattern::Parse(c.pattern), c.first, c.last, Destination::Find(c.destination)),
              c.frame);
  }
}

}  // namespace
}  // namespace newyear
