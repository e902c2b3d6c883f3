// PNG files made on several threads: each file holds its own frame, scaled,
// whatever the number of threads and however many frames wait; a file that
// cannot be opened is refused when its frame comes in, and earlier files stay.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ExportReadBack.h"
#include "cli/OutputFile.h"
#include "export/Cores.h"
#include "export/ParallelPng.h"
#include "machine/Platform.h"

namespace newyear::testing {
namespace {

ColourTable Greys() {
  ColourTable table{};
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    table[static_cast<std::size_t>(i)] = Rgb{v, v, v};
  }
  return table;
}

// The frame number shifts each pixel by 13 modulo 256. The 40 frames used here all differ (pixel 0
// is 13 in frame 1 and 26 in frame 2), so a file holding another file's frame is noticed.
std::vector<std::uint8_t> FrameNumbered(int n) {
  std::vector<std::uint8_t> frame(kFrameBytes);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    frame[i] = static_cast<std::uint8_t>((i * 31 + i / 320 * 7 + static_cast<std::size_t>(n) * 13) & 0xFF);
  }
  return frame;
}

// The parameter is the number of threads asked for.
class ParallelPng : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override { folder_ = MakeTempFolder(); }
  void TearDown() override { RemoveTree(folder_); }
  std::string folder_;
};

TEST_P(ParallelPng, EachFileHoldsItsOwnFrame) {
  const ScaleOptions scale{2, true};
  constexpr int kFiles = 40;  // more than the frames held at once for any thread count here
  {
    ParallelPngFiles files(PngWriter(Greys(), std::nullopt), scale, GetParam());
    // The frame is a temporary that dies at the end of this statement. Add must therefore be done
    // with the pointer when it returns, even if a thread makes the file later.
    for (int n = 1; n <= kFiles; ++n) files.Add(folder_ + "/f" + std::to_string(n) + ".png", FrameNumbered(n).data());
    files.Finish();
  }
  EXPECT_EQ(FilesIn(folder_).size(), static_cast<std::size_t>(kFiles));
  // The expected pixels are scaled here on one thread, so only the parallel path can make a
  // difference.
  const Scaler scaler(scale);
  for (int n = 1; n <= kFiles; ++n) {
    IndexedImage want;
    scaler.Scale(FrameNumbered(n).data(), want);
    const DecodedPng png = ReadPng(folder_ + "/f" + std::to_string(n) + ".png");
    ASSERT_EQ(png.width, want.width);
    ASSERT_EQ(png.height, want.height);
    ASSERT_EQ(png.pixels, want.pixels) << "file " << n << " with " << GetParam() << " threads";
  }
}

TEST_P(ParallelPng, AFileThatCannotBeOpenedIsRefusedAtItsFrame) {
  ParallelPngFiles files(PngWriter(Greys(), std::nullopt), ScaleOptions{1, false}, GetParam());
  files.Add(folder_ + "/a.png", FrameNumbered(1).data());
  // The error must come from this Add and not from a later call. The object stays usable: Finish
  // still completes a.png, and nothing is left of the refused file.
  EXPECT_THROW(files.Add(folder_ + "/missing/b.png", FrameNumbered(2).data()), OutputError);
  files.Finish();
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"a.png"});
}

TEST_P(ParallelPng, FilesNotFinishedAreNotLeftBehind) {
  {
    ParallelPngFiles files(PngWriter(Greys(), std::nullopt), ScaleOptions{1, false}, GetParam());
    files.Add(folder_ + "/a.png", FrameNumbered(1).data());
    files.Add(folder_ + "/b.png", FrameNumbered(2).data());
  }  // dropped before Finish, as when another output fails
  // Names a finished-looking file first, which would be the worse leftover; the next check also
  // rules out temporary ones.
  for (const std::string& name : FilesIn(folder_)) EXPECT_NE(name.substr(name.size() - 4), ".png") << name;
  EXPECT_TRUE(FilesIn(folder_).empty());
}

// One thread, a few, and more than many machines have cores.
INSTANTIATE_TEST_SUITE_P(Threads, ParallelPng, ::testing::Values(1U, 3U, 16U));

struct WorkCase {
  const char* name;
  // In order: cores, frames to come, bytes of memory and free descriptors. A 0 in one of the last
  // three means no known limit.
  PngResources resources;
  ScaleOptions scale;
  unsigned workers;
  std::size_t filesHeld;
};

TEST(PngWork, SizedToTheCoresTheFramesAndTheLimits) {
  // At scale 1 a worker takes 1,048,576 + 435,200 = 1,483,776 bytes.
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  // A worker at scale 1 with the aspect needs its 1 MiB stack and 2 x
  // (64,000 + 2 x 76,800) bytes; at scale 8 the picture is 2560x1920.
  // clang-format off
  const WorkCase cases[] = {
      {"no limits", {16, 0, 0, 0}, {1, true}, 16, 24},
      {"few cores", {2, 0, 0, 0}, {1, true}, 2, 4},
      {"three frames", {16, 3, 0, 0}, {1, true}, 3, 6},
      {"one frame", {16, 1, 0, 0}, {1, true}, 1, 2},
      {"room for all", {16, 0, 64 * kMiB, 0}, {1, true}, 16, 24},
      {"room for two", {16, 0, 6 * kMiB, 0}, {1, true}, 2, 4},
      {"room for none", {16, 0, 1 * kMiB, 0}, {1, true}, 1, 2},
      {"large pictures", {16, 0, 100 * kMiB, 0}, {8, true}, 2, 4},
      {"24 free descriptors", {16, 0, 0, 24}, {1, true}, 16, 8},
      {"9 free descriptors", {16, 0, 0, 9}, {1, true}, 16, 1},
      {"one free descriptor", {16, 0, 0, 1}, {1, true}, 16, 1},
  };
  // clang-format on
  for (const WorkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PngWorkPlan plan = PlanPngWork(c.resources, c.scale);
    // Cores, frames and memory set the number of workers, and the files held follow: two a worker
    // for 1 to 3 workers, 24 for 16. Scarce descriptors reduce just the files held. However tight
    // the limit, one worker and one file remain, so the work can go on.
    EXPECT_EQ(plan.workers, c.workers);
    EXPECT_EQ(plan.filesHeld, c.filesHeld);
  }
}

TEST(PngWork, TheOpenFileLimitIsKept) {
  const std::string folder = MakeTempFolder();
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  // Room for a few files beside what the test process holds open.
  const PngResources before = PngResources::OfThisProcess(0);
  // With 0 meaning no limit, the subtraction below would not give the number of open descriptors.
  ASSERT_GT(before.freeDescriptors, 0U);
  const std::uint64_t open = old.rlim_cur - before.freeDescriptors;
  struct rlimit small = old;
  // Lowers just the soft limit. The hard limit stays, so the process may raise the soft one again
  // afterwards.
  small.rlim_cur = open + 14;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &small), 0);
  std::size_t held = 0;
  std::string error;
  // The error is kept as text so that control reaches the restoring call below.
  try {
    ParallelPngFiles files(PngWriter(Greys(), std::nullopt), ScaleOptions{1, false}, 16);
    held = files.FilesHeld();
    for (int n = 1; n <= 40; ++n) files.Add(folder + "/f" + std::to_string(n) + ".png", FrameNumbered(n).data());
    files.Finish();
  } catch (const OutputError& e) {
    error = e.what();
  }
  // The limit holds for the whole process, so it is put back before the checks, which read the
  // folder, and before other tests run.
  setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(error, "");
  // With 14 descriptors to spare, three files are held at once, and all 40 must still get through.
  EXPECT_EQ(held, 3U);
  EXPECT_EQ(FilesIn(folder).size(), 40U);
  RemoveTree(folder);
}

// The last argument is the number of frames expected. Two frames keep at most two workers busy,
// and a machine with one usable core gets one worker holding two files.
TEST(PngWork, NoMoreWorkersThanFrames) {
  const ParallelPngFiles files(PngWriter(Greys(), std::nullopt), ScaleOptions{1, false}, 16, 2);
  const unsigned cores = UsableCores();
  EXPECT_EQ(files.Threads(), std::min(2U, cores));
  EXPECT_EQ(files.FilesHeld(), 2U * std::min(2U, cores));
}

}  // namespace
}  // namespace newyear::testing
