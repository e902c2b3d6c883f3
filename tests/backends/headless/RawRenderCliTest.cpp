// newyear-render's raw output run as a separate program: the bytes it writes
// to a file or to standard output, and how it refuses or fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/Platform.h"
#include "support/Sha256.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

namespace fs = std::filesystem;

// Runs the built renderer as a child process and judges it by what a user would see: how it ended,
// what reached standard output and standard error, and which files it left. Run() forks, redirects
// the child's streams into a capture folder, waits, and returns an Outcome, in which either
// exitCode or signal tells how the child ended. Names() and ReadAll() then look at the work
// folder, which is the child's current directory. The frame tests compare bytes with an in-process
// TestShow, with reference hashes, or with a second run. The broken pipe test forks for itself,
// because it needs a pipe as the child's standard output.
struct Outcome {
  int exitCode = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// Binary mode keeps frame bytes unchanged. A file that cannot be opened reads as an empty string,
// the same as an empty file, so a test that cares about the difference checks Names() too.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps two folders per test, so that the captured streams never show up in Names(), which can
// then be compared with the exact list of files the renderer should leave.
class RawRender : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeFolder("newyear-raw-XXXXXX");
    capture_ = MakeFolder("newyear-raw-capture-XXXXXX");
  }
  void TearDown() override {
    fs::remove_all(folder_);
    fs::remove_all(capture_);
  }

  static std::string MakeFolder(const char* name) {
    std::string pattern = (fs::temp_directory_path() / name).string();
    // mkdtemp writes the chosen name over the X characters in place, which is why the template is
    // copied into a modifiable string and that same string is returned.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }

  // Runs the renderer in the work folder with stdin from /dev/null, capturing
  // stdout and stderr; fileSizeLimit > 0 stands in for a full disk. `wrapper`
  // (a program and its arguments, found on PATH) runs the renderer, as
  // faketime does.
  Outcome Run(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0,
              const std::vector<std::string>& wrapper = {}) const {
    // Both names are the same for every call and are truncated by the next one, so earlier output
    // survives only in the strings of the Outcome already returned.
    const std::string outPath = capture_ + "/out";
    const std::string errPath = capture_ + "/err";
    const pid_t pid = fork();
    if (pid == 0) {
      // The codes 120 to 122 mark a failed step on the way to the renderer, apart from the 0, 1
      // and 2 the tests expect of it. _exit ends the child without running exit handlers or
      // flushing stdio buffers copied from the test process.
      if (chdir(folder_.c_str()) != 0) _exit(120);
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0) _exit(121);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      if (fileSizeLimit > 0) {
        // Going over the limit raises SIGXFSZ, which ends a process by default. An ignored signal
        // stays ignored across exec, so the renderer sees a failing write with "File too large"
        // instead. The limit holds for the captured streams as well, since the child writes those
        // files too.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Lowers the soft limit and keeps the hard one just read.
        limit.rlim_cur = fileSizeLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      // The strings must all be in place before their addresses are taken below: a vector that
      // grows moves its strings, and argv would point at the old ones. With a wrapper, argv[0] is
      // the wrapper and the renderer's path follows as one of its arguments.
      std::vector<std::string> copies = wrapper;
      copies.emplace_back(NEWYEAR_RENDER_PATH);
      copies.insert(copies.end(), args.begin(), args.end());
      std::vector<char*> argv;
      argv.reserve(copies.size() + 1);
      for (std::string& a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      // Reached only when execvp fails, since a successful exec does not return.
      _exit(122);
    }
    Outcome o;
    int status = 0;
    // Waiting first means the capture files are complete when read. Because they are files and not
    // pipes, a child writing many megabytes does not block while nobody reads.
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    o.out = ReadAll(outPath);
    o.err = ReadAll(errPath);
    return o;
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string folder_;
  std::string capture_;
};

// Text without a final line break fails, as does "a\nb\n" with its two; a lone line break passes.
bool IsOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1;
}

TEST_F(RawRender, HelpExplainsTheRawOption) {
  const Outcome o = Run({"--help"});
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.err, "");
  for (const char* text : {"--frames", "--raw", "FILE", "standard output", "64,000"}) {
    EXPECT_NE(o.out.find(text), std::string::npos) << text << " in:\n" << o.out;
  }
  EXPECT_TRUE(Names().empty());
}

TEST_F(RawRender, BadOrMissingArgumentsGiveOneLineAndExitTwo) {
  // RenderOptionsTest reads every argument list in-process; these rows show
  // how the program ends for each kind of refusal: one the parser gives, one
  // the --year check gives while parsing, and one the plan gives.
  // clang-format off
  const std::vector<std::vector<std::string>> cases = {
      {"--frames", "abc", "--raw", "r.raw"},
      {"--frames", "10", "--raw", "r.raw", "--year", "999"},
      {},
  };
  // clang-format on
  for (const std::vector<std::string>& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += " '" + a + "'";
    SCOPED_TRACE("arguments:" + shown);
    const Outcome o = Run(args);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(IsOneLine(o.err)) << o.err;
    // rfind with position 0 can match only at the very start, so this asks whether the line begins
    // with the program's name.
    EXPECT_EQ(o.err.rfind("newyear-render: ", 0), 0U) << o.err;
    EXPECT_TRUE(Names().empty()) << "no file is made";
  }
}

TEST_F(RawRender, FileHoldsTheShowsFramesRowAfterRow) {
  const std::int64_t frames = 520;  // the first cycle, its reset and well into the second
  const Outcome o = Run({"--frames", std::to_string(frames), "--raw", "frames.raw"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(Names(), std::vector<std::string>{"frames.raw"});
  const std::string raw = ReadAll(folder_ + "/frames.raw");
  // Fatal, because the loop below computes addresses inside raw from this size.
  ASSERT_EQ(raw.size(), static_cast<std::size_t>(frames) * kFrameBytes);

  // The hashes are indexed by frame number, so frame 1 is at index 1, whereas own starts with
  // frame 1 at index 0. Frames past the end of the reference are compared with the in-process show
  // alone.
  const std::vector<std::string> reference = ReferenceFrameHashes();
  TestShow show;
  std::vector<std::vector<std::uint8_t>> own;
  // Set before Start, so that the first frame is collected too. Each frame is copied, which leaves
  // own independent of the buffer the sink is handed.
  show.platform.SetFrameSink(
      [&](const std::uint8_t* frame, std::int64_t) { own.emplace_back(frame, frame + kFrameBytes); });
  show.Start();
  show.RunUntil(frames);
  for (std::int64_t f = 1; f <= frames; ++f) {
    // Frames lie end to end without header or gap: frame 3 starts after two whole frames, at 2 *
    // kFrameBytes.
    const auto* bytes =
        reinterpret_cast<const std::uint8_t*>(raw.data()) + static_cast<std::size_t>(f - 1) * kFrameBytes;
    if (f < static_cast<std::int64_t>(reference.size())) {
      ASSERT_EQ(Sha256Hex(bytes, kFrameBytes), reference[static_cast<std::size_t>(f)]) << "frame " << f;
    }
    ASSERT_TRUE(std::equal(bytes, bytes + kFrameBytes, own[static_cast<std::size_t>(f - 1)].begin())) << "frame " << f;
  }
}

TEST_F(RawRender, TheYearChangesTheDigitWritersFramesOnly) {
  const Outcome defined = Run({"--frames", "300", "--raw", "-"});
  ASSERT_EQ(defined.exitCode, 0) << defined.err;
  const Outcome year2000 = Run({"--frames", "300", "--raw", "-", "--year", "2000"});
  ASSERT_EQ(year2000.exitCode, 0) << year2000.err;
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both outputs of 300 frames.
  EXPECT_TRUE(year2000.out == defined.out) << "--year 2000 is the defined show";

  const Outcome year2027 = Run({"--year", "2027", "--frames", "300", "--raw", "-"});
  ASSERT_EQ(year2027.exitCode, 0) << year2027.err;
  EXPECT_EQ(year2027.err, "");
  ASSERT_EQ(year2027.out.size(), defined.out.size());
  // Cuts out frame f, counted from 1 as on the command line.
  const auto frame = [](const std::string& raw, std::int64_t f) {
    return raw.substr(static_cast<std::size_t>(f - 1) * kFrameBytes, kFrameBytes);
  };
  // Writer 1, whose digit is now a 7, writes from frame 23 on.
  for (std::int64_t f = 1; f <= 22; ++f) EXPECT_TRUE(frame(year2027.out, f) == frame(defined.out, f)) << "frame " << f;
  // Frame 23 must differ, which together with the loop above pins the first changed frame exactly.
  EXPECT_FALSE(frame(year2027.out, 23) == frame(defined.out, 23));
  EXPECT_FALSE(frame(year2027.out, 300) == frame(defined.out, 300));

  // The other options work on the year's show as on the defined one.
  const Outcome later = Run({"--from", "250", "--frames", "51", "--raw", "-", "--year", "2027"});
  ASSERT_EQ(later.exitCode, 0) << later.err;
  // 51 frames from 250 are frames 250 to 300, which is what remains of the full run after its
  // first 249 frames.
  EXPECT_TRUE(later.out == year2027.out.substr(249 * kFrameBytes)) << "--from with --year";
}

// --year next goes by today's local date in every year of the calendar, also
// past 2262, where nanoseconds since 1970 no longer fit 64 bits, and stays
// within 1000..9999. The date is faketime's; a sanitizer build lets its
// preloaded library come before the sanitizer's.
TEST_F(RawRender, YearNextGoesByTodayInAnyYear) {
  struct Case {
    const char* today;
    const char* year;
  };
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already set are kept in front, separated by a colon, as in
  // "ASAN_OPTIONS=a=1:verify_asan_link_order=0". The variable is handed to env, so it reaches
  // faketime and the renderer without changing the test's own environment.
  const std::string asanOptions =
      "ASAN_OPTIONS=" + std::string(asan != nullptr ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
  // The first date is an hour before the new year, the second lies past 2262, and the third has no
  // four-digit year after it, so 9999 stays 9999.
  for (const Case& c : {Case{"2026-12-31 23:00:00", "2027"}, Case{"2300-06-01 12:00:00", "2301"},
                        Case{"9999-12-31 12:00:00", "9999"}}) {
    SCOPED_TRACE(c.today);
    const Outcome next =
        Run({"--year", "next", "--frames", "60", "--raw", "-"}, 0, {"env", asanOptions, "faketime", c.today});
    ASSERT_EQ(next.exitCode, 0) << next.err << " (faketime is in scripts/packages.txt)";
    // The expected frames come from naming the year outright, under the real clock, so the two
    // runs differ only in how the year was found.
    const Outcome named = Run({"--year", c.year, "--frames", "60", "--raw", "-"});
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_TRUE(next.out == named.out) << "not the frames of " << c.year;
  }
}

TEST_F(RawRender, StandardOutputCarriesTheSameBytes) {
  for (const int frames : {1, 2, 13}) {
    const Outcome toFile = Run({"--frames", std::to_string(frames), "--raw", "r.raw"});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    const Outcome toStdout = Run({"--frames", std::to_string(frames), "--raw", "-"});
    ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err;
    EXPECT_EQ(toStdout.err, "");
    EXPECT_EQ(toStdout.out.size(), static_cast<std::size_t>(frames) * kFrameBytes);
    // Read after the second run, so this also shows that writing to standard output left the
    // earlier file alone.
    EXPECT_TRUE(toStdout.out == ReadAll(folder_ + "/r.raw")) << frames << " frames";
    EXPECT_EQ(Names(), std::vector<std::string>{"r.raw"}) << "no file named '-'";
  }
}

TEST_F(RawRender, UnwritableTargetsFailClearlyAndLeaveNothing) {
  fs::create_directory(folder_ + "/taken");
  struct Case {
    const char* name;
    std::string target;
    std::string message;
  };
  // clang-format off
  const Case cases[] = {
      {"missing folder", "missing/r.raw", "cannot create 'missing/r.raw': the folder 'missing' does not exist"},
      {"missing folders", "missing/deeper/r.raw",
       "cannot create 'missing/deeper/r.raw': the folder 'missing/deeper' does not exist"},
      {"a folder of that name", "taken", "cannot write 'taken': Is a directory"},
      {"a file system without room for it", "/proc/r.raw", "cannot create '/proc/r.raw'"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Run({"--frames", "3", "--raw", c.target});
    // A child ended by a signal has exitCode -1, which would pass both inequality checks below, so
    // the signal is checked on its own.
    EXPECT_EQ(o.signal, 0);
    EXPECT_NE(o.exitCode, 0);
    EXPECT_NE(o.exitCode, 2) << "not a usage error";
    EXPECT_TRUE(IsOneLine(o.err)) << o.err;
    // Looks for a part of the line, since the row for /proc leaves the reason after the name open.
    EXPECT_NE(o.err.find("newyear-render: " + c.message), std::string::npos) << o.err;
    EXPECT_EQ(Names(), std::vector<std::string>{"taken"}) << "no file and no temporary file";
    EXPECT_TRUE(fs::is_directory(folder_ + "/taken"));
  }
}

TEST_F(RawRender, FailedWriteLeavesAnEarlierFileAsItWas) {
  // The temporary stream is destroyed at the end of this statement, so the text is on file before
  // the renderer starts.
  std::ofstream(folder_ + "/r.raw") << "an earlier render";
  // At 64,000 bytes a frame, three frames take 192,000 bytes and the fourth crosses the limit, so
  // the failure comes after part of the output was written.
  const Outcome o = Run({"--frames", "40", "--raw", "r.raw"}, 200000);
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_TRUE(IsOneLine(o.err)) << o.err;
  EXPECT_NE(o.err.find("newyear-render: cannot write 'r.raw': File too large"), std::string::npos) << o.err;
  EXPECT_EQ(Names(), std::vector<std::string>{"r.raw"}) << "the temporary file is removed";
  EXPECT_EQ(ReadAll(folder_ + "/r.raw"), "an earlier render");
}

TEST_F(RawRender, BrokenPipeOnStandardOutputIsAnErrorNotASignal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string errPath = capture_ + "/err";
  const pid_t pid = fork();
  if (pid == 0) {
    // Were this read end left open, the child would count as a reader of its own pipe, and its
    // writes would block once the pipe is full instead of failing.
    close(fds[0]);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fds[1], 1);
    dup2(err, 2);
    std::signal(SIGPIPE, SIG_DFL);  // the renderer must see to it itself
    std::string program = NEWYEAR_RENDER_PATH;
    std::string a1 = "--frames", a2 = "300", a3 = "--raw", a4 = "-";
    char* argv[] = {program.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    execv(program.c_str(), argv);
    _exit(122);
  }
  // With the parent's write end closed, the read loop meets end of file if the child ends early,
  // rather than waiting forever.
  close(fds[1]);
  std::vector<char> buffer(1000);
  std::size_t got = 0;
  // A pipe may hand over fewer bytes than asked for, so reading goes on until 1000 have come, the
  // child has closed its end, or read fails.
  while (got < buffer.size()) {
    const ssize_t n = read(fds[0], buffer.data() + got, buffer.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Must come before waitpid: 300 frames are far more than a pipe holds, so the child would stay
  // blocked in a write and the parent would wait for it without end.
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(got, buffer.size());
  // Fatal, because WEXITSTATUS means something only for a child that exited normally.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = ReadAll(errPath);
  EXPECT_TRUE(IsOneLine(err)) << err;
  EXPECT_NE(err.find("newyear-render: cannot write '-': Broken pipe"), std::string::npos) << err;
}

}  // namespace
}  // namespace newyear::testing
