// newyear-render (and newyear-endurance's standard output) used as an
// adversarial user would: arguments that mean something else than they
// seem, destinations that lead elsewhere, closed and full streams, signals.
// Every refusal comes before the work, with one line and its status, and no
// file outside the named destination is ever written or replaced.
//
// NEWYEAR_RENDER_UNDER_TEST, NEWYEAR_ENDURANCE_UNDER_TEST and
// NEWYEAR_SHOW_UNDER_TEST, when set, name other builds of the programs to run
// the cases against.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ExportReadBack.h"
#include "ShellRun.h"

namespace newyear::testing {
namespace {

// Runs the programs from shell commands and judges them by exit status, the text on both streams
// and the names left in the work folder. ProgramUnderTest picks each binary, and the fixture's
// Shell hands them to the command as variables once a file size limit is set. Most tests are
// tables whose cases go through one loop. A test's cases share one work folder, so a loop whose
// commands leave files there empties it before each case. The expected statuses are 2 for refused
// arguments, 1 for output that failed, 0 for success and 128 plus the number for a signal.
std::string ProgramUnderTest(const char* variable, const char* built) {
  const char* other = std::getenv(variable);
  // A variable set to nothing counts as unset. The null test has to come first, because the second
  // one reads through the pointer.
  return other != nullptr && other[0] != '\0' ? other : built;
}

// A file that cannot be opened reads as an empty string, so a missing file looks the same as an
// empty one here.
std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fails for empty text, for a line without its newline and for "a\nb\n", so a usage text printed
// after the error would be noticed. The empty test guards back(), which is undefined on an empty
// string.
bool IsOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1;
}

class OutputSafety : public ::testing::Test {
 protected:
  // "$R" is the renderer, "$E" the endurance run, "$S" the window ("" when not built). Files are kept to 20 MB,
  // so that a build which misreads a case cannot fill the disk.
  ShellResult Shell(const std::string& command) const {
    return work_.Run("trap '' XFSZ; ulimit -f 20000\n" + command,
                     {{"R", ProgramUnderTest("NEWYEAR_RENDER_UNDER_TEST", NEWYEAR_RENDER)},
                      {"E", ProgramUnderTest("NEWYEAR_ENDURANCE_UNDER_TEST", NEWYEAR_ENDURANCE)},
                      {"S", ProgramUnderTest("NEWYEAR_SHOW_UNDER_TEST", NEWYEAR_SHOW)}});
  }
  std::vector<std::string> Files() const { return FilesIn(work_.Folder()); }

  // A sanitizer's shadow memory and fake stacks do not fit under an
  // address-space limit, and its leak check needs a thread of its own at
  // exit: such a build leaves out the cases that limit either.
  static bool LimitFits(const std::string& command) {
    if (command.find("ulimit -v") == std::string::npos && command.find("ulimit -u") == std::string::npos) return true;
    static const bool sanitized =
        ReadFileText(ProgramUnderTest("NEWYEAR_RENDER_UNDER_TEST", NEWYEAR_RENDER)).find("__asan_init") !=
        std::string::npos;
    if (!sanitized) return true;
    std::printf("left out (a sanitizer build cannot run under this limit): %s\n", command.c_str());
    return false;
  }

  ShellFolder work_;
};

// --- arguments -----------------------------------------------------------------

struct ArgumentCase {
  const char* name;
  const char* command;                 // shell; "$R" is the renderer
  const char* message;                 // part of the one line on stderr
  std::vector<std::string> filesLeft;  // those the command made itself
};

TEST_F(OutputSafety, ArgumentsThatMeanSomethingElseAreUsageErrors) {
  // clang-format off
  const ArgumentCase cases[] = {
      {"a count in hexadecimal", "\"$R\" --frames 0x3B9ACA00 --raw r.raw",
       "--frames: '0x3B9ACA00' is not a whole number", {}},
      {"a last frame in hexadecimal", "\"$R\" --to 0x10 --raw r.raw", "--to: '0x10' is not a whole number", {}},
      {"a count after a space", "\"$R\" --frames ' 10' --raw r.raw", "--frames: ' 10' is not a whole number", {}},
      {"a count before a space", "\"$R\" --frames '5 ' --raw r.raw", "--frames: '5 ' is not a whole number", {}},
      {"a count with an exponent", "\"$R\" --frames 1e9 --raw r.raw", "--frames: '1e9' is not a whole number", {}},
      {"a count with a plus sign", "\"$R\" --frames +5 --raw r.raw", "--frames: '+5' is not a whole number", {}},
      {"a count in words", "\"$R\" --frames abc --raw r.raw", "--frames: 'abc' is not a whole number", {}},
      {"a negative count", "\"$R\" --frames -3 --raw r.raw", "--frames: '-3' is not a whole number", {}},
      {"a first frame in hexadecimal", "\"$R\" --frames 5 --from 0x2 --raw r.raw",
       "--from: '0x2' is not a whole number", {}},
      {"a scale in hexadecimal", "\"$R\" --frames 2 --gif g.gif --scale 0x2", "--scale: '0x2' is not a whole number",
       {}},
      {"an empty raw name beside a gif", "\"$R\" --frames 2 --raw '' --gif g.gif", "--raw: an empty name", {}},
      {"an empty gif name alone", "\"$R\" --gif ''", "--gif: an empty name", {}},
      {"an empty png pattern", "\"$R\" --frames 2 --png ''", "--png: an empty name", {}},
      {"raw and gif in one file", "\"$R\" --frames 2 --raw x --gif x", "name the same destination", {}},
      {"one file by two names", "\"$R\" --frames 2 --raw x --gif ./x", "name the same destination", {}},
      {"one file through a linked folder", "ln -s . here && \"$R\" --frames 2 --raw x --gif here/x",
       "name the same destination", {"here"}},
      {"both on standard output", "\"$R\" --frames 2 --raw - --gif -", "--raw '-' and --gif '-' name the same", {}},
      {"a video and a gif in one file", "\"$R\" --frames 2 --video v.mkv --gif ./v.mkv", "name the same destination",
       {}},
      {"raw and rgb frames both on standard output", "\"$R\" --frames 2 --raw /dev/stdout --rgb -",
       "name the same destination", {}},
      {"standard output by two names", "\"$R\" --frames 2 --raw - --gif /dev/fd/1", "name the same destination", {}},
      {"a gif among the png frames", "\"$R\" --frames 2 --gif x1.png --png 'x%d.png'",
       "--png 'x%d.png' names 'x1.png' for frame 1", {}},
      {"a gif among padded png frames", "\"$R\" --frames 12 --gif f012.png --png 'f%03d.png'", "for frame 12", {}},
      {"a gif among hexadecimal png frames", "\"$R\" --frames 20 --gif f0x10.png --png 'f%#x.png'", "for frame 16", {}},
      {"a png frame over standard output's file", "\"$R\" --frames 2 --png 'o%d.raw' --raw - >o1.raw",
       "names 'o1.raw' for frame 1", {"o1.raw"}},
      // The programs' own words for an option without its value or given twice.
      {"an empty year after '='", "\"$R\" --year= --frames 2 --raw r.raw",
       "or 'next', not '' (see --help)", {}},
      {"an empty year after '=' at the end", "\"$R\" --frames 2 --raw r.raw --year=",
       "or 'next', not '' (see --help)", {}},
      {"a year without its value", "\"$R\" --frames 2 --raw r.raw --year", "--year: its value is missing (YYYY",
       {}},
      {"two years", "\"$R\" --year 2001 --year 2002 --frames 2 --raw r.raw",
       "--year: given 2 times, but it takes one value (see", {}},
      {"two raw names", "\"$R\" --frames 2 --raw a.raw --raw b.raw", "--raw: given 2 times, but it takes one value",
       {}},
      {"an empty raw name after '='", "\"$R\" --frames 2 --raw=", "--raw: an empty name names no file", {}},
      {"a count without its value", "\"$R\" --raw r.raw --frames", "--frames: its value is missing (N) (see", {}},
      // An empty time or start is refused, as the window refuses it, not taken for no --at.
      {"an empty time", "\"$R\" --start-time 2026-12-31T23:59 --at '' --frames 2 --raw r.raw", "--at: '' is no time",
       {}},
      {"an empty time without a start", "\"$R\" --at '' --frames 2 --raw r.raw", "--at: '' is no time", {}},
      {"an empty start", "\"$R\" --start-time '' --frames 2 --raw r.raw", "--start-time: a start time is", {}},
  };
  // clang-format on
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    work_.Empty();
    const ShellResult result = Shell(c.command);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_TRUE(IsOneLine(result.err)) << result.err;
    EXPECT_EQ(result.err.rfind("newyear-render: ", 0), 0U) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Files(), c.filesLeft);
    for (const std::string& file : c.filesLeft) {
      if (!std::filesystem::is_symlink(work_.Folder() + "/" + file)) {
        EXPECT_EQ(std::filesystem::file_size(work_.Folder() + "/" + file), 0U) << file << " was written";
      }
    }
  }
}

TEST_F(OutputSafety, TheHelpSaysWhatItsUsageErrorsMean) {
  // Each of these ends "(see --help)": the help must say it.
  const ShellResult help = Shell("\"$R\" --help | tr -s ' \\n' '  '");  // read across its wrapped lines
  ASSERT_EQ(help.exitCode, 0);
  for (const char* rule : {"name the same destination", "at least one", "except with --gif or",
                           "one integer conversion", "four digits from 1000 to 9999"}) {
    EXPECT_NE(help.out.find(rule), std::string::npos) << rule;
  }
}

struct CountCase {
  const char* arguments;
  std::uintmax_t bytes;  // of the raw frames written
};

TEST_F(OutputSafety, CountsAreDecimalWhateverTheirLeadingZeros) {
  constexpr std::uintmax_t kFrame = 64000;
  // clang-format off
  const CountCase cases[] = {
      {"--frames 010", 10 * kFrame},
      {"--frames 09", 9 * kFrame},
      {"--from 010 --frames 03", 3 * kFrame},
      {"--from 010 --to 012", 3 * kFrame},
  };
  // clang-format on
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    work_.Empty();
    const ShellResult result = Shell("\"$R\" " + std::string(c.arguments) + " --raw r.raw");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    if (result.exitCode != 0) continue;
    EXPECT_EQ(std::filesystem::file_size(work_.Folder() + "/r.raw"), c.bytes);
  }
}

TEST_F(OutputSafety, PngFramesOutsideTheRangeDoNotCount) {
  const ShellResult result = Shell("\"$R\" --from 2 --to 3 --gif x1.png --png 'x%d.png'");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Files(), (std::vector<std::string>{"x1.png", "x2.png", "x3.png"}));
  EXPECT_EQ(ReadGif(work_.Folder() + "/x1.png").pictures.size(), 2U) << "x1.png is the GIF";
}

// --- destinations --------------------------------------------------------------

struct DestinationCase {
  const char* name;
  const char* setup;    // shell, run first; a case whose setup fails (no root, no setfacl) is left out
  const char* command;  // shell; "$R" is the renderer
  int exitCode;
  const char* message;                 // part of the one line on stderr ("" when it succeeds)
  std::vector<std::string> filesLeft;  // in the work folder afterwards
  const char* after;                   // shell that must succeed afterwards ("" for none)
};

TEST_F(OutputSafety, DestinationsThatLeadElsewhere) {
  // The renderer would keep at it for minutes: a refusal that came late
  // would show as a file too large or a timeout.
  // clang-format off
  const DestinationCase cases[] = {
      {"a link to a block device", "mknod blk b 240 0 && ln -s blk out.raw", "\"$R\" --frames 2 --raw out.raw", 1,
       "cannot write 'out.raw': it is a block device", {"blk", "out.raw"}, "[ -b blk ] && [ -L out.raw ]"},
      {"a link to standard output", "ln -s /dev/stdout out", "\"$R\" --frames 2 --raw out >o.raw", 0, "",
       {"o.raw", "out"}, "[ -L out ] && [ \"$(stat -c %s o.raw)\" = 128000 ]"},
      {"/dev/fd/1 on a file", "", "\"$R\" --frames 2 --raw /dev/fd/1 >o.raw", 0, "", {"o.raw"},
       "[ \"$(stat -c %s o.raw)\" = 128000 ]"},
      {"/dev/stdout on a file", "", "\"$R\" --frames 2 --gif /dev/stdout >o.gif", 0, "", {"o.gif"},
       "[ -L /dev/stdout ] && [ \"$(head -c 6 o.gif)\" = GIF89a ]"},
      {"a closed standard output named", "", "\"$R\" --frames 2 --raw x.raw --gif - >&-", 1,
       "cannot write '-': standard output is closed", {}, ""},
      {"a folder", "mkdir d", "timeout 60 \"$R\" --frames 1000000000 --raw d", 1, "cannot write 'd': Is a directory",
       {"d"}, "[ -z \"$(ls -A d)\" ]"},
      {"a folder with a slash", "mkdir d", "timeout 60 \"$R\" --frames 1000000000 --raw d/", 1,
       "cannot write 'd/': Is a directory", {"d"}, "[ -z \"$(ls -A d)\" ]"},
      {"a folder's name that is not there", "", "\"$R\" --frames 2 --raw newname/", 1,
       "cannot create 'newname/': a name ending in '/' names a folder, not a file", {}, ""},
      // A file the process may open but not replace: its folder takes no new file.
      {"a file of /proc", "", "timeout 60 \"$R\" --frames 1000000000 --gif /proc/version", 1,
       "no new file can be made in the folder '/proc' (", {}, "grep -q Linux /proc/version"},
      {"a writable file in a folder the user may not write",
       "mkdir ro && echo keep >ro/f.raw && chmod 666 ro/f.raw && chmod 555 ro && if [ \"$(id -u)\" = 0 ]; then "
       "setpriv --reuid=65534 --regid=65534 --clear-groups test -x \"$R\" && chmod 755 .; fi",
       "as_user() { if [ \"$(id -u)\" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"; "
       "else \"$@\"; fi; }; as_user timeout 60 \"$R\" --frames 1000000000 --raw ro/f.raw",
       1, "cannot replace 'ro/f.raw': no new file can be made in the folder 'ro' (Permission denied)", {"ro"},
       "[ \"$(cat ro/f.raw)\" = keep ] && [ \"$(ls -A ro)\" = f.raw ]"},
      // Renamed over, a mount point would fail with EBUSY only after the work.
      {"a file mounted on the name", "echo src >src.raw && echo tgt >tgt.raw && mount --bind src.raw tgt.raw",
       "timeout 60 \"$R\" --frames 1000000000 --raw tgt.raw; s=$?; umount tgt.raw; exit $s", 1,
       "cannot replace 'tgt.raw': a file is mounted on that name", {"src.raw", "tgt.raw"},
       "[ \"$(cat src.raw)\" = src ] && [ \"$(cat tgt.raw)\" = tgt ]"},
      {"another user's file in a sticky folder",
       "setpriv --reuid=65534 --regid=65534 --clear-groups test -x \"$R\" && chmod 755 . && mkdir -m 1777 shared && "
       "echo keep >shared/theirs",
       "setpriv --reuid=65534 --regid=65534 --clear-groups timeout 60 \"$R\" --frames 1000000000 --raw shared/theirs",
       1,
       "cannot replace 'shared/theirs': Operation not permitted", {"shared"},
       "[ \"$(cat shared/theirs)\" = keep ] && [ \"$(ls -A shared)\" = theirs ]"},
      {"another user's link in a shared folder",
       "mkdir -m 1777 shared && ln -s /dev/null shared/out.raw && chown -h 65534:65534 shared/out.raw",
       "\"$R\" --frames 2 --raw shared/out.raw", 1, "a symbolic link another user made in a shared folder",
       {"shared"}, "[ -L shared/out.raw ] && [ \"$(ls -A shared)\" = out.raw ]"},
      {"a new name in /dev", "",
       "\"$R\" --frames 2 --raw /dev/newyear-render-test-$$; s=$?; rm -f /dev/newyear-render-test-*; exit $s", 1,
       "no file is created or replaced in /dev", {}, ""},
      {"a name of 255 bytes", "", "\"$R\" --frames 2 --raw \"$(printf 'n%.0s' $(seq 255))\"", 0, "",
       {std::string(255, 'n')}, "[ \"$(stat -c %s n*)\" = 128000 ]"},
      {"a png name that grows too long at frame 1000", "",
       "timeout 60 \"$R\" --png \"$(printf 'x%.0s' $(seq 252))%d\" --frames 1000", 1, "1000': File name too long", {},
       ""},
      {"a pipe named as the video", "mkfifo f.mp4", "timeout 20 \"$R\" --frames 3 --video f.mp4", 1,
       "cannot write 'f.mp4': a video needs a regular file", {"f.mp4"}, "[ -p f.mp4 ]"},
      {"a link to a pipe named as the video", "mkfifo p && ln -s p v.mkv", "timeout 20 \"$R\" --frames 3 --video v.mkv",
       1, "cannot write 'v.mkv': a video needs a regular file", {"p", "v.mkv"}, "[ -p p ] && [ -L v.mkv ]"},
      // A replaced file keeps its permissions, owner and group, as install and sed -i keep them.
      {"a private file replaced", "echo old >f.raw && chmod 600 f.raw", "\"$R\" --frames 1 --raw f.raw", 0, "",
       {"f.raw"}, "[ \"$(stat -c %a:%s f.raw)\" = 600:64000 ]"},
      {"a file for its group replaced", "echo old >f.raw && chmod 640 f.raw && chgrp 65534 f.raw",
       "umask 077; \"$R\" --frames 1 --raw f.raw", 0, "", {"f.raw"},
       "[ \"$(stat -c %a:%g:%s f.raw)\" = 640:65534:64000 ]"},
      {"a file of another owner replaced", "echo old >f.gif && chown 65534:65534 f.gif && chmod 604 f.gif",
       "\"$R\" --frames 1 --gif f.gif", 0, "", {"f.gif"}, "[ \"$(stat -c %a:%u:%g f.gif)\" = 604:65534:65534 ]"},
      // Its access ACL too: a named user's grant or denial, and the group's entry, stay as they were.
      {"a private file with a named user's grant replaced",
       "echo secret >a.gif && chmod 600 a.gif && setfacl -m u:65534:rw,g::---,m::rw a.gif",
       "\"$R\" --frames 3 --gif a.gif", 0, "", {"a.gif"},
       "[ \"$(getfacl -cn a.gif | xargs)\" = 'user::rw- user:65534:rw- group::--- mask::rw- other::---' ]"},
      {"a named user's denial on a video replaced",
       "echo old >b.mkv && chmod 644 b.mkv && setfacl -m u:65534:--- b.mkv",
       "\"$R\" --frames 3 --video b.mkv --scale 1", 0, "", {"b.mkv"},
       "[ \"$(getfacl -cn b.mkv | xargs)\" = 'user::rw- user:65534:--- group::r-- mask::r-- other::r--' ]"},
      // ramfs has no ACLs (tmpfs has them): a link there to a file with one
      // makes a new file that cannot get it, and the file is left as it was.
      {"an ACL that cannot be kept",
       "echo secret >a.gif && setfacl -m u:65534:rw a.gif && mkdir plain && mount -t ramfs none plain && "
       "ln -s ../a.gif plain/out.gif",
       "timeout 60 \"$R\" --frames 1000000000 --gif plain/out.gif; s=$?; ls -A plain >listed; umount plain; exit $s", 1,
       "cannot replace 'plain/out.gif': its access control list cannot be kept", {"a.gif", "listed", "plain"},
       "[ \"$(cat a.gif)\" = secret ] && [ \"$(cat listed)\" = out.gif ]"},
      // Also a PNG frame's, refused before the first frame is written.
      {"a png frame's ACL that cannot be kept",
       "echo secret >a.gif && setfacl -m u:65534:rw a.gif && mkdir plain && mount -t ramfs none plain && "
       "ln -s ../a.gif plain/f40.png",
       "\"$R\" --frames 40 --png 'plain/f%d.png'; s=$?; ls -A plain >listed; umount plain; exit $s", 1,
       "cannot replace 'plain/f40.png': its access control list cannot be kept", {"a.gif", "listed", "plain"},
       "[ \"$(cat a.gif)\" = secret ] && [ \"$(cat listed)\" = f40.png ]"},
      {"a file replaced where the file system has no ACLs",
       "mkdir plain && mount -t ramfs none plain && echo old >plain/f.raw && chmod 640 plain/f.raw",
       "\"$R\" --frames 1 --raw plain/f.raw; s=$?; stat -c %a:%s plain/f.raw >kept; umount plain; exit $s", 0, "",
       {"kept", "plain"}, "[ \"$(cat kept)\" = 640:64000 ]"},
      {"a set-user-ID file replaced keeps only its permission bits", "echo old >f.raw && chmod 4755 f.raw",
       "\"$R\" --frames 1 --raw f.raw", 0, "", {"f.raw"}, "[ \"$(stat -c %a f.raw)\" = 755 ]"},
      // Run as the file's owner (nobody, where the tests run as root), who may not
      // write it: the shell's '>' refuses it.
      {"a read-only file of one's own",
       "mkdir own && echo keep >own/f.raw && chmod 444 own/f.raw && if [ \"$(id -u)\" = 0 ]; then "
       "setpriv --reuid=65534 --regid=65534 --clear-groups test -x \"$R\" && chmod 755 . && "
       "chown -R 65534:65534 own; fi",
       "as_owner() { if [ \"$(id -u)\" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"; "
       "else \"$@\"; fi; }; as_owner timeout 60 \"$R\" --frames 1000000000 --raw own/f.raw",
       1, "cannot write 'own/f.raw': Permission denied", {"own"},
       "[ \"$(cat own/f.raw)\" = keep ] && [ \"$(ls -A own)\" = f.raw ] && [ \"$(stat -c %a own/f.raw)\" = 444 ]"},
  };
  // clang-format on
  for (const DestinationCase& c : cases) {
    SCOPED_TRACE(c.name);
    work_.Empty();
    if (c.setup[0] != '\0' && Shell(c.setup).exitCode != 0) {
      std::printf("left out (its setup needs root, mount or setfacl): %s\n", c.name);
      continue;
    }
    const ShellResult result = Shell(c.command);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    if (c.message[0] == '\0') {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_TRUE(IsOneLine(result.err)) << result.err;
      EXPECT_EQ(result.err.rfind("newyear-render: ", 0), 0U) << result.err;
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_EQ(Files(), c.filesLeft);
    if (c.after[0] != '\0') {
      EXPECT_EQ(Shell(c.after).exitCode, 0) << c.after;
    }
  }
}

TEST_F(OutputSafety, ALinkSwappedWhileOpeningNeverWritesThroughToAFile) {
  // The name L is a link to /dev/null one moment and a link to a file the
  // next, swapped as fast as the kernel can: whatever the renderer saw when
  // it looked, the file is never written through the link.
  const std::string folder = work_.Folder();
  // The temporary stream closes at the end of the statement, so the text is in the file before any
  // render starts.
  std::ofstream(folder + "/victim") << "untouched";
  std::atomic<bool> stop{false};
  // RENAME_EXCHANGE swaps the two names in one step, so a swap never leaves L missing. While the
  // shell is between its rm and ln the call fails, and the loop simply tries again.
  std::thread swapper([&] {
    const std::string l = folder + "/L";
    const std::string m = folder + "/M";
    while (!stop.load()) renameat2(AT_FDCWD, l.c_str(), AT_FDCWD, m.c_str(), RENAME_EXCHANGE);
  });
  // Each try with both links afresh: a finished render has replaced one of them.
  const ShellResult result = Shell(
      "for k in $(seq 100); do\n"
      "  rm -f L M; ln -s /dev/null L; ln -s victim M; \"$R\" --frames 1 --raw L 2>/dev/null\n"
      "done; true");
  // The thread uses folder and stop from this scope and has to be joined before they go away.
  stop = true;
  swapper.join();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadFileText(folder + "/victim"), "untouched") << "the linked file was overwritten";
}

TEST_F(OutputSafety, SignalsLeaveNoTemporaryFileAndExitWith128PlusTheirNumber) {
  struct SignalCase {
    const char* name;
    int status;
  };
  const SignalCase signals[] = {{"INT", 130}, {"TERM", 143}, {"HUP", 129}, {"QUIT", 131}};
  for (const SignalCase& s : signals) {
    SCOPED_TRACE(s.name);
    work_.Empty();
    const std::string name = s.name;
    const ShellResult result = Shell(
        "echo earlier >g.gif\n"
        "env --default-signal=INT,QUIT \"$R\" --from 1000000000 --frames 1 --gif g.gif & pid=$!\n"
        // Until the new file is open: under a temporary name, or without a name (O_TMPFILE).
        "for k in $(seq 500); do [ \"$(ls -A | wc -l)\" -ge 2 ] && break;\n"
        "  ls -l /proc/$pid/fd 2>/dev/null | grep -q -e '(deleted)' && break; sleep 0.01; done\n"
        "sleep 0.2; kill -" +
        name +
        " $pid; wait $pid; echo $? >\"$CAPTURE/status\"\n"
        "[ \"$(cat g.gif)\" = earlier ]");
    EXPECT_EQ(result.exitCode, 0) << "the earlier file changed";
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(std::stoi(ReadFileText(work_.Capture() + "/status")), s.status);
    EXPECT_EQ(Files(), std::vector<std::string>{"g.gif"});
  }
}

// --- resource limits -----------------------------------------------------------

// Starts a render that waits before its first frame, for $BASE (its address
// space in KiB) and $U (a user id nobody else on the machine runs as).
constexpr char kMeasure[] =
    "export U=$((200000 + $$ % 100000))\n"
    "\"$R\" --from 1000000000 --frames 1 --raw /dev/null & p=$!\n"
    "for k in $(seq 100); do BASE=$(awk '/^VmSize/ {print $2}' /proc/$p/status); [ -n \"$BASE\" ] && break; "
    "sleep 0.01; done\n"
    "sleep 0.3; BASE=$(awk '/^VmSize/ {print $2}' /proc/$p/status); kill $p; wait $p 2>/dev/null\n"
    // $VBASE: the same with the video module loaded and a small video begun.
    "video_base() {\n"
    "  \"$R\" --from 1000000000 --frames 1 --video \"$CAPTURE/m.mkv\" --scale 1 & v=$!\n"
    "  sleep 0.8; VBASE=$(awk '/^VmSize/ {print $2}' /proc/$v/status); kill $v; wait $v 2>/dev/null\n"
    "  [ -n \"$VBASE\" ] || exit 98\n"
    "}\n";

struct LimitCase {
  const char* name;
  const char* setup;    // shell, run first; a case whose setup fails (no root) is left out
  const char* command;  // shell; "$R" is the renderer, $BASE its address space in KiB while it renders
  const char* after;    // shell that must succeed afterwards
};

TEST_F(OutputSafety, ResourceLimitsThatLeaveRoomForTheWorkDoNotStopIt) {
  // Each limit in a shell of its own, relative to what the renderer itself
  // takes: the PNG files are made with as many threads and open files as
  // the limits allow, down to none but the calling thread.
  // clang-format off
  const LimitCase cases[] = {
      {"an address space 64 MiB above the show's", "",
       "ulimit -v $((BASE + 65536)); \"$R\" --frames 40 --png p%02d.png",
       "[ \"$(ls p*.png | wc -l)\" = 40 ]"},
      {"an address space 16 MiB above the show's", "",
       "ulimit -v $((BASE + 16384)); \"$R\" --frames 40 --png p%02d.png --scale 2",
       "[ \"$(ls p*.png | wc -l)\" = 40 ]"},
      {"a stack limit of 4 GB in 512 MiB of room", "",
       "ulimit -s 4000000; ulimit -v $((BASE + 524288)); \"$R\" --frames 40 --png p%02d.png",
       "[ \"$(ls p*.png | wc -l)\" = 40 ]"},
      {"24 open files", "", "ulimit -n 24; \"$R\" --frames 60 --png p%02d.png", "[ \"$(ls p*.png | wc -l)\" = 60 ]"},
      {"16 open files with three other outputs", "",
       "ulimit -n 16; \"$R\" --frames 40 --png p%02d.png --gif g.gif --raw r.raw --video v.mkv",
       "[ \"$(ls p*.png | wc -l)\" = 40 ] && [ -s g.gif ] && [ -s v.mkv ] && [ \"$(stat -c %s r.raw)\" = 2560000 ]"},
      // A user of its own, whom nothing else on the machine runs as, in a folder it may write.
      {"room for one thread more",
       "setpriv --reuid=$U --regid=$U --clear-groups test -x \"$R\" && chmod 755 . && mkdir -m 777 u",
       "setpriv --reuid=$U --regid=$U --clear-groups bash -c 'ulimit -u 3; \"$R\" --frames 40 --png u/p%02d.png'",
       "[ \"$(ls u/p*.png | wc -l)\" = 40 ]"},
      {"no room for a thread",
       "setpriv --reuid=$U --regid=$U --clear-groups test -x \"$R\" && chmod 755 . && mkdir -m 777 u",
       "setpriv --reuid=$U --regid=$U --clear-groups bash -c 'ulimit -u 2; \"$R\" --frames 40 --png u/p%02d.png'",
       "[ \"$(ls u/p*.png | wc -l)\" = 40 ]"},
      // The encoder falls back to one thread of its own, then to the calling
      // thread; 130 pictures are three runs, encoded one after another.
      {"an mp4 with no room for a thread",
       "setpriv --reuid=$U --regid=$U --clear-groups test -x \"$R\" && chmod 755 . && mkdir -m 777 u",
       "setpriv --reuid=$U --regid=$U --clear-groups "
       "bash -c 'ulimit -u 2; \"$R\" --frames 130 --video u/v.mp4 --scale 1'",
       "[ \"$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 u/v.mp4)\" = 130 ]"},
      {"an mkv with room for one thread more",
       "setpriv --reuid=$U --regid=$U --clear-groups test -x \"$R\" && chmod 755 . && mkdir -m 777 u",
       "setpriv --reuid=$U --regid=$U --clear-groups "
       "bash -c 'ulimit -u 3; \"$R\" --frames 130 --video u/v.mkv --scale 1'",
       "[ \"$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 u/v.mkv)\" = 130 ]"},
      // libvpx starts its threads at the first picture, not when it opens.
      {"a webm with room for a few threads",
       "setpriv --reuid=$U --regid=$U --clear-groups test -x \"$R\" && chmod 755 . && mkdir -m 777 u",
       "setpriv --reuid=$U --regid=$U --clear-groups bash -c "
       "'ulimit -u 8; \"$R\" --frames 130 --video u/v.webm --scale 1'",
       "[ \"$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 u/v.webm)\" = 130 ]"},
      {"a webm with no room for a thread",
       "setpriv --reuid=$U --regid=$U --clear-groups test -x \"$R\" && chmod 755 . && mkdir -m 777 u",
       "setpriv --reuid=$U --regid=$U --clear-groups bash -c "
       "'ulimit -u 2; \"$R\" --frames 130 --video u/v.webm --scale 1'",
       "[ \"$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 u/v.webm)\" = 130 ]"},
      // Under a memory limit one run at a time: two runs of each kind at the default size.
      {"every video in an address space of 800,000 KiB", "",
       "ulimit -v 800000; for v in v.mp4 v.webm v.mkv; do \"$R\" --frames 100 --video $v || exit; done",
       "for v in v.mp4 v.webm v.mkv; do [ \"$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames "
       "-of csv=p=0 $v)\" = 100 ] || exit; done"},
      {"an mp4 with its stack limit of 4 GB", "",
       "ulimit -s 4000000; \"$R\" --frames 30 --video v.mp4 --scale 1", "[ -s v.mp4 ]"},
  };
  // clang-format on
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    work_.Empty();
    if (c.setup[0] != '\0' && Shell(std::string(kMeasure) + c.setup).exitCode != 0) {
      std::printf("left out (its setup needs root): %s\n", c.name);
      continue;
    }
    if (!LimitFits(c.command)) continue;
    const ShellResult result = Shell(std::string(kMeasure) + "[ -n \"$BASE\" ] || exit 99\n" + c.command);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Shell(c.after).exitCode, 0) << c.after;
    for (const std::string& name : FilesIn(work_.Folder())) EXPECT_NE(name.rfind(".newyear-", 0), 0U) << name;
  }
}

struct TooLittleCase {
  const char* name;
  const char* command;  // shell; "$R" is the renderer, $BASE its address space in KiB while it renders
  const char* message;  // the whole line after "newyear-render: "
};

TEST_F(OutputSafety, TooLittleMemoryIsToldWithTheOutputItStopped) {
  // clang-format off
  const TooLittleCase cases[] = {
      {"a gif at scale 8", "ulimit -v $((BASE + 4096)); \"$R\" --frames 5 --gif g.gif --scale 8",
       "cannot write 'g.gif': not enough memory"},
      {"png files at scale 8", "ulimit -v $((BASE + 2048)); \"$R\" --frames 5 --png p%d.png --scale 8",
       "cannot write 'p1.png': not enough memory"},
      // x264 says so on stderr itself: that joins the one line.
      {"an mp4 at scale 8", "video_base; ulimit -v $((VBASE + 16384)); \"$R\" --frames 5 --video v.mp4 --scale 8",
       "cannot write 'v.mp4': not enough memory ("},
      // x264 opens, then says on stderr itself that its pictures do not fit.
      {"an mp4 whose encoder runs out at its pictures",
       "video_base; ulimit -v $((VBASE + 49152)); \"$R\" --frames 20 --video v.mp4",
       "cannot write 'v.mp4': not enough memory (cannot encode H.264"},
      {"a webm at scale 8", "video_base; ulimit -v $((VBASE + 16384)); \"$R\" --frames 5 --video v.webm --scale 8",
       "cannot write 'v.webm': not enough memory ("},
      {"an mkv at scale 8", "video_base; ulimit -v $((VBASE + 16384)); \"$R\" --frames 5 --video v.mkv --scale 8",
       "cannot write 'v.mkv': not enough memory ("},
  };
  // clang-format on
  for (const TooLittleCase& c : cases) {
    SCOPED_TRACE(c.name);
    work_.Empty();
    if (!LimitFits(c.command)) continue;
    const ShellResult result = Shell(std::string(kMeasure) + "[ -n \"$BASE\" ] || exit 99\n" + c.command);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(IsOneLine(result.err)) << result.err;
    EXPECT_EQ(result.err.rfind("newyear-render: " + std::string(c.message), 0), 0U) << result.err;
    EXPECT_EQ(Files(), std::vector<std::string>{});
  }
}

TEST_F(OutputSafety, SigkillLeavesNoTemporaryFileWhereTheFileSystemHasUnnamedFiles) {
  const int probe = open(work_.Folder().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (probe < 0) GTEST_SKIP() << "no O_TMPFILE in " << work_.Folder() << ": a named temporary file stays";
  close(probe);
  struct KillCase {
    const char* output;   // the options of the output; its file is "out"
    const char* earlier;  // the file there before, left as it was ("" when none)
  };
  // clang-format off
  const KillCase cases[] = {
      // Raw frames fill the 20 MB allowed in a moment: these wait before their first.
      {"--from 1000000000 --frames 1 --raw out", "out"}, {"--from 999999999 --frames 2 --rgb out", "out"},
      {"--frames 1000000000 --gif out", "out"}, {"--frames 1000000000 --video out.mkv", "out.mkv"},
      {"--frames 1000000000 --video out.mp4", ""}, {"--frames 1000000000 --png 'out%d.png'", ""}};
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.output);
    work_.Empty();
    const std::string earlier = c.earlier;
    const ShellResult result = Shell(
        (earlier.empty() ? std::string() : "echo earlier >" + earlier + "\n") + "\"$R\" " +
        c.output + " & pid=$!\n"
        "for k in $(seq 1000); do ls -l /proc/$pid/fd 2>/dev/null | grep -q -e '(deleted)' -e '\\.newyear-' && break;"
        " sleep 0.01; done\n"
        "sleep 0.3; kill -KILL $pid; wait $pid; echo $? >\"$CAPTURE/status\"\n" +
        (earlier.empty() ? std::string("true") : "[ \"$(cat " + earlier + ")\" = earlier ]"));
    EXPECT_EQ(result.exitCode, 0) << "the earlier file changed";
    EXPECT_EQ(std::stoi(ReadFileText(work_.Capture() + "/status")), 128 + SIGKILL);
    for (const std::string& name : Files()) {
      EXPECT_NE(name.rfind(".newyear-", 0), 0U) << name << " was left";
    }
    if (!earlier.empty()) {
      EXPECT_EQ(Files(), std::vector<std::string>{earlier});
    }
  }
}

// --- standard output -----------------------------------------------------------

struct LostOutputCase {
  const char* name;
  const char* command;
  // Begins the expected error line and also tells which cases need the window.
  const char* program;
};

// Every write to /dev/full fails for lack of space, and >&- starts the program with no descriptor
// 1. Output this short can sit in a buffer until it is flushed, so a program that ignores the
// result of the flush would report success.
TEST_F(OutputSafety, LostStandardOutputIsAnError) {
  const LostOutputCase cases[] = {
      {"help on a full disk", "\"$R\" --help >/dev/full", "newyear-render"},
      {"help on a closed standard output", "\"$R\" --help >&-", "newyear-render"},
      {"endurance on a full disk", "\"$E\" --frames 300 >/dev/full", "newyear-endurance"},
      {"endurance on a closed standard output", "\"$E\" --frames 300 >&-", "newyear-endurance"},
      {"the renderer's version on a full disk", "\"$R\" --version >/dev/full", "newyear-render"},
      {"the window's help on a full disk", "\"$S\" --help >/dev/full", "newyear-show"},
      {"the window's help on a closed standard output", "\"$S\" --help >&-", "newyear-show"},
      {"the window's version on a full disk", "\"$S\" --version >/dev/full", "newyear-show"},
  };
  // clang-format on
  for (const LostOutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Where no window was built, "$S" would be an empty command name and bash would answer 127.
    if (std::string(c.program) == "newyear-show" && std::string(NEWYEAR_SHOW).empty()) continue;
    const ShellResult result = Shell(c.command);
    // The arguments are right and only the output failed, hence 1 and not 2.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(IsOneLine(result.err)) << result.err;
    EXPECT_EQ(result.err.rfind(std::string(c.program) + ": cannot write standard output", 0), 0U) << result.err;
  }
}

}  // namespace
}  // namespace newyear::testing
