// One output file: written under a temporary name, renamed into place only
// when complete, and never left half-written under its own name.
#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/OutputFile.h"

namespace newyear::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own and the means to look into it. Most tests write
// through an OutputFile inside an inner block, so that its destructor has run before the folder is
// listed; a temporary file left behind then shows up as an extra name.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "newyear-output-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }
  // Names starting with a dot are listed too, which is how temporary files are noticed. The list
  // is sorted because a folder is read in no fixed order, and as a dot sorts before letters, the
  // temporary file comes first.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A file that cannot be opened reads as empty. On a pipe the open waits for a writer and the
  // read goes on until the last writer has closed it, which the pipe test relies on.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string folder_;
};

// The two ways a new file starts: without a name (O_TMPFILE), and under a
// temporary name where the file system has no unnamed files.
struct FileWay {
  const char* name;
  // Only a request: where the folder's file system has no unnamed files, the tests expect a
  // temporary name all the same.
  bool unnamed;
};
constexpr FileWay kFileWays[] = {{"unnamed", true}, {"named", false}};

// Sets the way for one test and goes back to the default.
class FileWayUsed {
 public:
  // The setting lies outside this object and outlives it, so the destructor must put it back, also
  // when a failed ASSERT leaves the test early.
  explicit FileWayUsed(const FileWay& way) { UseUnnamedFiles(way.unnamed); }
  // Goes back to true and not to the value found before, so two of these must not be nested: the
  // end of the inner one would undo the outer one.
  ~FileWayUsed() { UseUnnamedFiles(true); }
  // A copy would reset the setting at its own end, while the first object is still in use.
  FileWayUsed(const FileWayUsed&) = delete;
  FileWayUsed& operator=(const FileWayUsed&) = delete;
};

// Finds out by trying: with O_TMPFILE the path names a folder, and the file made there has no
// name, so closing it leaves nothing behind. Any failure to open counts as no.
bool HasUnnamedFiles(const std::string& folder) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The name is looked for while the file is open and again after the block, so this also shows that
// the destructor leaves a committed file in place.
TEST_F(OutputFileTest, NothingUnderTheNameUntilCommitted) {
  for (const FileWay& way : kFileWays) {
    SCOPED_TRACE(way.name);
    const FileWayUsed used(way);
    const std::string path = PathOf(std::string("frames-") + way.name + ".raw");
    {
      OutputFile file(path);
      file.Write("abc", 3);
      file.Write("defg", 4);
      EXPECT_FALSE(fs::exists(path));
      const std::vector<std::string> names = Names();
      // Both must hold: the unnamed way was asked for, and this file system offers it. Otherwise
      // exactly one temporary name is expected.
      if (way.unnamed && HasUnnamedFiles(folder_)) {
        EXPECT_TRUE(names.empty()) << "a file without a name: " << names.size() << " in the folder";
      } else {
        ASSERT_EQ(names.size(), 1U);
        EXPECT_EQ(names[0].rfind(".newyear-", 0), 0U) << names[0];
      }
      file.Commit();
      EXPECT_EQ(file.Path(), path);
    }
    EXPECT_EQ(Read(path), "abcdefg");
    // The cut takes off the folder and the slash, leaving the bare name that Names gives.
    EXPECT_EQ(Names(), std::vector<std::string>{path.substr(folder_.size() + 1)});
    fs::remove(path);
  }
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsPermissionBits) {
  // As install, sed -i and editors do: a private file stays private
  // whatever the umask. Set-user-ID and set-group-ID are not carried over.
  struct ModeCase {
    // The mode of the file to be replaced and the one its replacement must have; they differ only
    // where a set-ID bit is dropped, as from 04755 to 0755.
    mode_t before;
    mode_t after;
  };
  const ModeCase cases[] = {{0600, 0600}, {0640, 0640},  {0604, 0604},  {0755, 0755}, {0700, 0700},
                            {0666, 0666}, {04755, 0755}, {02750, 0750}, {0400, 0400}};
  // With this mask a new file would get 0644 at most, so the 0666 row passes only if the bits come
  // from the replaced file and not from the mask.
  const mode_t old = umask(022);
  for (const FileWay& way : kFileWays) {
    const FileWayUsed used(way);
    for (const ModeCase& c : cases) {
      SCOPED_TRACE(std::string(way.name) + " " + std::to_string(c.before));
      const std::string path = PathOf("kept.raw");
      std::ofstream(path) << "old";
      // chmod sets the bits exactly, while a mode given at creation would be cut by the umask.
      ASSERT_EQ(chmod(path.c_str(), c.before), 0);
      if (geteuid() != 0 && (c.before & 0200) == 0) continue;  // refused for this user: see below
      {
        OutputFile file(path);
        file.Write("new", 3);
        struct stat during {};
        // Not more open while written than it will be.
        if (!way.unnamed) {
          // Only a file with a name can be looked at by path, so this check is made for the named
          // way alone. The first of the two sorted names is the temporary one.
          const std::vector<std::string> names = Names();
          ASSERT_EQ(names.size(), 2U);
          ASSERT_EQ(stat(PathOf(names[0]).c_str(), &during), 0);
          // Already the final bits before Commit: a file that starts out wider would let others
          // open it while it is being written.
          EXPECT_EQ(during.st_mode & 07777, c.after);
        }
        file.Commit();
      }
      struct stat after {};
      ASSERT_EQ(stat(path.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode & 07777, c.after);
      EXPECT_EQ(Read(path), "new");
      fs::remove(path);
    }
  }
  // The mask belongs to the whole process, so later tests would otherwise inherit it.
  umask(old);
}

// The new file is made by root, so it would belong to root unless the owner and group were carried
// over. The mode is checked with them, since a change of owner must not cost the permission bits.
TEST_F(OutputFileTest, AReplacedFileKeepsItsOwnerAndGroupWhereThatMayBeSet) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const std::string path = PathOf("theirs.raw");
  std::ofstream(path) << "old";
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  {
    OutputFile file(path);
    file.Write("new", 3);
    file.Commit();
  }
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, 65534U);
  EXPECT_EQ(after.st_gid, 65534U);
  EXPECT_EQ(after.st_mode & 07777, 0640U);
}

// Runs `body` in a child as user and group 65534 when the test runs as root
// (else as this user), and gives its exit status.
template <typename Body>
int AsAnOrdinaryUser(Body body) {
  // The identity is changed in a child because a process that has given up root this way cannot
  // take it back, and the remaining tests still need it.
  const pid_t child = fork();
  if (child == 0) {
    // The order matters: other groups first, then the group, the user last, because once the user
    // is no longer root the groups can no longer be changed.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) {
      // _exit and not exit, here and below, so that the child does not run the exit handlers or
      // flush the buffers it copied from the test process. 97 tells a failed change of user from
      // the results of the body.
      _exit(97);
    }
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal gives 128 plus its number, as a shell reports it; a crash by signal
  // 11 reads as 139 and cannot pass for a result of 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(OutputFileTest, AFileTheUserMayNotWriteIsRefusedAsTheShellRefusesIt) {
  // Its own file, in its own folder: a rename could replace it, '>' would not.
  const std::string path = PathOf("read-only.raw");
  std::ofstream(path) << "keep";
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // The folder belongs to root and is closed to others, so the child needs to own it as well as
  // the file. Otherwise it would be stopped at the folder and the file's own mode would not be
  // tested.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder_.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  // A failed expectation in the child would not reach this process, so each step that goes wrong
  // has a number of its own, spelled out in the message below.
  const int status = AsAnOrdinaryUser([&] {
    if (Destination::Find(path).Writable()) return 1;
    try {
      // A check on the setup: since a new file can be made here, the refusal that follows can only
      // come from the file's own 0444. It is committed, which is why its name is in the final
      // list.
      OutputFile file(Destination::Find(path + "-not-yet"));  // the folder is writable
      file.Commit();
    } catch (const OutputError&) {
      return 2;
    }
    try {
      OutputFile file(path);
      return 3;
    } catch (const OutputError& e) {
      return std::string(e.what()) == "cannot write '" + path + "': Permission denied" ? 0 : 4;
    }
  });
  EXPECT_EQ(status, 0) << "1: the look before the work let it pass, 2: no new file could be made, 3: opened, "
                          "4: another message";
  // The contents and the list together show that the refused file was neither rewritten nor
  // replaced, and that no temporary file stayed.
  EXPECT_EQ(Read(path), "keep");
  EXPECT_EQ(Names(), (std::vector<std::string>{"read-only.raw", "read-only.raw-not-yet"}));
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsAccessList) {
  // The ACL's named users and groups, a denial among them, and its mask; the
  // owning group's entry where the group cannot be given is no more than others'.
  struct AclCase {
    const char* name;
    const char* before;
    const char* after;
    bool groupNotGiven;  // replaced by an ordinary user who is not in the file's group
  };
  // clang-format off
  const AclCase cases[] = {
      {"a private file shared with one user", "u::rw-,u:65534:rw-,g::---,m::rw-,o::---",
       "u::rw-,u:65534:rw-,g::---,m::rw-,o::---", false},
      {"one user denied a readable file", "u::rw-,u:65534:---,g::r--,m::r--,o::r--",
       "u::rw-,u:65534:---,g::r--,m::r--,o::r--", false},
      {"a named group under a narrower mask", "u::rw-,g::rw-,g:65534:rw-,m::r--,o::---",
       "u::rw-,g::rw-,g:65534:rw-,m::r--,o::---", false},
      {"a group that cannot be given", "u::rw-,u:1:r--,g::rw-,m::rw-,o::r--", "u::rw-,u:1:r--,g::r--,m::rw-,o::r--",
       true},
  };
  // clang-format on
  for (const FileWay& way : kFileWays) {
    const FileWayUsed used(way);
    for (const AclCase& c : cases) {
      SCOPED_TRACE(std::string(way.name) + " " + c.name);
      // The other rows run for any user, as they replace a file with the user's own identity.
      if (c.groupNotGiven && geteuid() != 0) continue;  // a file of a group not its own needs root to set up
      const std::string path = PathOf("shared.raw");
      std::ofstream(path) << "old";
      acl_t before = acl_from_text(c.before);
      acl_t after = acl_from_text(c.after);
      ASSERT_NE(before, nullptr);
      ASSERT_NE(after, nullptr);
      // Fails where the file system keeps no access lists; the whole test is then skipped, after
      // freeing what this row has allocated.
      if (acl_set_file(path.c_str(), ACL_TYPE_ACCESS, before) != 0) {
        acl_free(before);
        acl_free(after);
        GTEST_SKIP() << "no ACLs in " << folder_;
      }
      if (c.groupNotGiven) {
        // The child must own the folder to put a new file in it. The file keeps group 0, which the
        // child has left, so the new file cannot be given that group: its g::rw- has to shrink to
        // g::r--, the same as o::r--.
        ASSERT_EQ(chown(folder_.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(path.c_str(), 65534, 0), 0);
      }
      // Gives a number instead of throwing, because it may run in a child whose exit status is all
      // that comes back.
      const auto replace = [&] {
        try {
          OutputFile file(path);
          file.Write("new", 3);
          file.Commit();
          return 0;
        } catch (const OutputError&) {
          return 1;
        }
      };
      EXPECT_EQ(c.groupNotGiven ? AsAnOrdinaryUser(replace) : replace(), 0);
      EXPECT_EQ(Read(path), "new");
      acl_t kept = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
      ASSERT_NE(kept, nullptr);
      // Only for the failure message; the comparison itself works on the lists. libacl allocates
      // this text, so it is released with acl_free like the lists.
      char* text = acl_to_any_text(kept, nullptr, ',', 0);
      EXPECT_EQ(acl_cmp(kept, after), 0) << text;
      acl_free(text);
      acl_free(kept);
      acl_free(before);
      acl_free(after);
      // The next row must start from a new file and not from one that still carries this row's
      // list.
      fs::remove(path);
    }
  }
}

TEST_F(OutputFileTest, AFileOnlyDestinationNeverWaitsForAPipe) {
  // A pipe put in the file's place after the look: the opened descriptor
  // decides, and opening it does not wait for a reader that never comes.
  const std::string path = PathOf("video.mkv");
  std::ofstream(path) << "";
  // The look is made while a regular file is there, so it passes. The text given here is the
  // reason that must come back in the error once the place turns out to be no file.
  const Destination looked = Destination::Find(path).WithFileRequired("it must be a file");
  ASSERT_TRUE(looked.Writable());
  // From here on the earlier look is out of date: the same path now leads to a pipe with no
  // reader, and a plain open for writing would wait on it.
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Opened on another thread, so that an open that waits shows up as a timeout and does not hang
  // the test.
  auto opened = std::async(std::launch::async, [&]() -> std::string {
    try {
      OutputFile file(looked);
      return "opened";
    } catch (const OutputError& e) {
      return e.what();
    }
  });
  // The future of std::async waits in its destructor, so leaving the test while the open is
  // blocked would hang it. That is why a reader is opened before FAIL returns. The 20 seconds are
  // a ceiling; a passing run does not use them up.
  if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Let it go on: a reader ends the wait.
    std::ifstream reader(path);
    FAIL() << "waited for a reader";
  }
  EXPECT_EQ(opened.get(), "cannot write '" + path + "': it must be a file");
  // A new look sees the pipe itself and refuses before anything is opened.
  EXPECT_EQ(Destination::Find(path).WithFileRequired("it must be a file").Writable(), false);
  EXPECT_EQ(Names(), std::vector<std::string>{"video.mkv"});
}

// Nothing but the destructor runs after the write, so it alone has to clear the unfinished file
// away, as it would when an exception passes through.
TEST_F(OutputFileTest, DroppedWithoutCommitLeavesNothing) {
  const std::string path = PathOf("frames.raw");
  {
    OutputFile file(path);
    file.Write("partial", 7);
  }
  EXPECT_TRUE(Names().empty());
}

// The same file is written to twice, first dropped and then committed, so the first round also
// proves that it leaves nothing in the way of the second.
TEST_F(OutputFileTest, AnExistingFileIsReplacedOnlyByACompleteOne) {
  const std::string path = PathOf("frames.raw");
  std::ofstream(path) << "old";
  {
    OutputFile file(path);
    file.Write("new", 3);
    // Anyone who opens the name during the writing still gets the whole earlier file.
    EXPECT_EQ(Read(path), "old");
  }
  EXPECT_EQ(Read(path), "old") << "an abandoned file changes nothing";
  {
    OutputFile file(path);
    file.Write("newer", 5);
    file.Commit();
  }
  EXPECT_EQ(Read(path), "newer");
  EXPECT_EQ(Names(), std::vector<std::string>{"frames.raw"});
}

// A new file gets 0666 less the umask: 022 leaves 0644 and 027 leaves 0640. Two masks in one
// process show that the one in force when a file is made is the one that counts.
TEST_F(OutputFileTest, CommittedFilesGetTheUsualPermissions) {
  const mode_t old = umask(022);
  {
    OutputFile file(PathOf("a.raw"));
    file.Commit();
  }
  umask(027);
  {
    OutputFile file(PathOf("b.raw"));
    file.Commit();
  }
  // Put back before the first ASSERT, which could otherwise return with the changed mask still
  // set.
  umask(old);
  struct stat a {};
  struct stat b {};
  ASSERT_EQ(stat(PathOf("a.raw").c_str(), &a), 0);
  ASSERT_EQ(stat(PathOf("b.raw").c_str(), &b), 0);
  EXPECT_EQ(a.st_mode & 0777, 0644U);
  EXPECT_EQ(b.st_mode & 0777, 0640U);
}

// The constructor itself must throw, so a program learns of a wrong path before it has produced
// any output.
TEST_F(OutputFileTest, ACreationFailureNamesTheFile) {
  const std::string path = PathOf("missing/frames.raw");
  try {
    OutputFile file(path);
    FAIL() << "created a file in a missing folder";
  } catch (const OutputError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("cannot create '" + path + "'"), std::string::npos) << message;
    EXPECT_NE(message.find("the folder '" + PathOf("missing") + "' does not exist"), std::string::npos) << message;
  }
  EXPECT_TRUE(Names().empty());
}

TEST_F(OutputFileTest, AFolderIsRefusedBeforeAnythingIsWritten) {
  const std::string path = PathOf("taken");
  fs::create_directory(path);
  // With a trailing slash the name says folder by itself; as the folder exists, both forms must
  // give the same reason.
  for (const std::string& name : {path, path + "/"}) {
    SCOPED_TRACE(name);
    try {
      OutputFile file(name);
      FAIL() << "opened a folder as an output";
    } catch (const OutputError& e) {
      EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"taken"});
    EXPECT_TRUE(fs::is_empty(path)) << "no temporary file inside it either";
  }
}

TEST_F(OutputFileTest, AFailedWriteThrowsAndTheFileIsDropped) {
  // A file size limit stands in for a full disk.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process at the limit; ignored, it lets the write fail with an
  // error that OutputFile can report.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // One frame of 64,000 bytes fits, but two make 128,000, so the limit is passed partway through
  // the three. Only the soft limit is lowered, which an ordinary user may raise again.
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  {
    OutputFile file(PathOf("frames.raw"));
    const std::vector<char> frame(64000, 'x');
    try {
      for (int k = 0; k < 3; ++k) file.Write(frame.data(), frame.size());
    } catch (const OutputError& e) {
      message = e.what();
    }
  }
  // The limit and the signal setting hold for the whole process, so both are restored before the
  // message is checked.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(message.find("cannot write '" + PathOf("frames.raw") + "'"), std::string::npos) << message;
  EXPECT_TRUE(Names().empty());
}

TEST_F(OutputFileTest, APipeIsWrittenInPlaceAndStaysAPipe) {
  // Renaming a finished file over a device or pipe would replace it (a
  // rendered /dev/null would become a regular file).
  const std::string path = PathOf("pipe");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::string received;
  // Started before the output is opened: opening a pipe for writing waits for a reader, and on a
  // single thread the two opens would wait for each other.
  std::thread reader([&] { received = Read(path); });
  {
    OutputFile file(path);
    file.Write("frame", 5);
    file.Commit();
  }
  // The reader ends when the writer has closed the pipe, which the end of the block ensures. Its
  // string may be read here only after the join.
  reader.join();
  EXPECT_EQ(received, "frame");
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_TRUE(S_ISFIFO(after.st_mode));
  EXPECT_EQ(Names(), std::vector<std::string>{"pipe"});
}

// The name alone decides: 17 is the answer for /dev/fd/17 although this test opens no such
// descriptor. Links are followed, even a link to a link, while "./-" is an ordinary file and the
// descriptors of process 1 are not this one's.
TEST_F(OutputFileTest, NamesOfTheProcesssOwnDescriptors) {
  const std::string link = PathOf("to-stdout");
  fs::create_symlink("/dev/stdout", link);
  fs::create_symlink(link, PathOf("to-the-link"));
  // A second thread, whose descriptor folder is the process's too.
  std::promise<void> done;
  // Carries the thread's kernel number, the one used under /proc, out to the test; getting it also
  // waits until the thread runs.
  std::promise<pid_t> started;
  std::thread other([&] {
    started.set_value(static_cast<pid_t>(syscall(SYS_gettid)));
    // Keeps the thread alive while the rows run, because its folder under /proc disappears when it
    // ends.
    done.get_future().wait();
  });
  const std::string pid = std::to_string(getpid());
  const std::string otherThread = std::to_string(started.get_future().get());
  struct Case {
    std::string name;
    // Empty for a name that does not lead to a descriptor of this process.
    std::optional<int> descriptor;
  };
  // clang-format off
  const Case cases[] = {
      {"-", 1},
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"/dev/stdin", 0},
      {"/dev/fd/1", 1},
      {"/dev/fd/17", 17},
      {"/dev//fd/./1", 1},
      {"/proc/self/fd/2", 2},
      {"/proc/" + std::to_string(getpid()) + "/fd/2", 2},
      {"/proc/thread-self/fd/1", 1},
      {"/proc/" + pid + "/task/" + pid + "/fd/2", 2},
      {"/proc/self/task/" + otherThread + "/fd/1", 1},
      {"/proc/" + pid + "/task/" + otherThread + "/fd/./0", 0},
      {"/dev/fd/01", 1},
      {link, 1},
      {PathOf("to-the-link"), 1},
      {"--", std::nullopt},
      {"./-", std::nullopt},
      {"", std::nullopt},
      {"frames.raw", std::nullopt},
      {"/dev/null", std::nullopt},
      {"/dev/fd/1x", std::nullopt},
      {"/dev/fd/", std::nullopt},
      {"/proc/1/fd/1", std::nullopt},
      {"/proc/1/task/1/fd/1", std::nullopt},
      {"/proc/self/fdinfo/1", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.name + "'");
    EXPECT_EQ(OwnDescriptorNamed(c.name), c.descriptor);
  }
  // Must come before the join, which would otherwise wait for a thread that is itself waiting.
  done.set_value();
  other.join();
}

// A temporary name made by adding to the final one would be too long for the file system here, so
// it must be formed independently of it.
TEST_F(OutputFileTest, AFinalNameAsLongAsTheFileSystemAllows) {
  const long longest = pathconf(folder_.c_str(), _PC_NAME_MAX);
  // Also catches the -1 that pathconf gives when it has no answer, before the cast below would
  // make it a huge length.
  ASSERT_GT(longest, 20);
  const std::string path = PathOf(std::string(static_cast<std::size_t>(longest), 'n'));
  {
    OutputFile file(path);
    file.Write("long", 4);
    file.Commit();
  }
  EXPECT_EQ(Read(path), "long");
  EXPECT_EQ(Names().size(), 1U);
}

// Runs `open` in a child process, which calls the hold it is given once its
// output is open and waits there while `meanwhile` runs here, until
// `signalNumber` ends it. Gives the child's wait status.
template <typename Open, typename Meanwhile>
int SignalledWhileHeld(int signalNumber, Open open, Meanwhile meanwhile) {
  // The child sends one byte through this pipe once its output is open. Without it the signal
  // could arrive before there is a file to clean up, and the test would pass without testing
  // anything.
  int ready[2];
  if (pipe(ready) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return -1;
  }
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(ready[0]);
    close(ready[1]);
    return -1;
  }
  if (child == 0) {
    close(ready[0]);
    // The hold does not return: it reports, then waits for the signal. The exit codes tell what
    // went wrong: 97 when `open` came back without holding, 98 when a signal handler returned and
    // the child went on, 99 when the report could not be sent.
    open([&] {
      if (write(ready[1], "x", 1) != 1) _exit(99);
      pause();
      _exit(98);
    });
    _exit(97);
  }
  // With its own copy of the write end open, the read below would wait forever for a child that
  // died early; closed, it gets an end of file and `held` is false.
  close(ready[1]);
  char byte = 0;
  const bool held = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  EXPECT_TRUE(held) << "the child ended before its output was open";
  if (held) meanwhile();
  // Sent even when the child has already ended: it has not been waited for yet, so its number
  // cannot belong to another process.
  kill(child, signalNumber);
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// The handler must end the process by an exit and not by the signal itself: SIGINT, number 2,
// gives 130 and SIGTERM, number 15, gives 143. The earlier file has to survive each round, as the
// next one starts from it.
TEST_F(OutputFileTest, ASignalRemovesTheTemporaryFileAndEndsWith128PlusItsNumber) {
  const std::string path = PathOf("frames.raw");
  std::ofstream(path) << "earlier";
  for (const FileWay& way : kFileWays) {
    const bool unnamed = way.unnamed && HasUnnamedFiles(folder_);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      SCOPED_TRACE(std::string(way.name) + " " + strsignal(signalNumber));
      const int status = SignalledWhileHeld(
          signalNumber,
          [&](auto hold) {
            // Set in the child, so the test process keeps its own setting and nothing has to be
            // put back.
            UseUnnamedFiles(way.unnamed);
            // Ignored by whoever started the tests: the handler is then never
            // installed. (A handler this process installed already stays.)
            struct sigaction current {};
            sigaction(signalNumber, nullptr, &current);
            if (current.sa_handler == SIG_IGN) std::signal(signalNumber, SIG_DFL);
            OutputFile file(path);
            file.Write("partial", 7);
            hold();
          },
          [&] {
            // An unnamed file does not show in the listing, so only the earlier file is counted; a
            // named one makes two.
            EXPECT_EQ(Names().size(), unnamed ? 1U : 2U) << "the temporary file is there while the output is open";
          });
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber);
      EXPECT_EQ(Names(), std::vector<std::string>{"frames.raw"});
      EXPECT_EQ(Read(path), "earlier");
    }
  }
}

// SIGKILL cannot be caught, so no code of the process gets to clean up. A file without a name
// needs none: the kernel frees it when the last descriptor on it is closed. The test counts on the
// unnamed way being the setting in force, which FileWayUsed puts back.
TEST_F(OutputFileTest, SigkillLeavesNothingWhereTheFileSystemHasUnnamedFiles) {
  if (!HasUnnamedFiles(folder_)) GTEST_SKIP() << "no O_TMPFILE here: a named temporary file stays after SIGKILL";
  const std::string path = PathOf("frames.raw");
  std::ofstream(path) << "earlier";
  const int status = SignalledWhileHeld(
      SIGKILL,
      [&](auto hold) {
        OutputFile file(path);
        const std::vector<char> frame(64000, 'x');
        // About a megabyte, 16 times 64,000 bytes, so there is real data in the file when the
        // child is killed.
        for (int k = 0; k < 16; ++k) file.Write(frame.data(), frame.size());
        hold();
      },
      [] {});
  // Here the signal itself ends the child, unlike the signals above, which a handler turns into an
  // exit status.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Names(), std::vector<std::string>{"frames.raw"});
  EXPECT_EQ(Read(path), "earlier");
}

}  // namespace
}  // namespace newyear::testing
