// The renderer's loop: which frames reach the writers, in which order, and
// that they are the show's own frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/FrameWriter.h"
#include "backends/headless/Render.h"
#include "support/Sha256.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

// Calls RenderFrames directly with writers that record the number and hash of each frame they are
// given and count the calls to Finish. The records are compared with frames from a TestShow run in
// the same process and with the stored reference hashes. Both hash lists are indexed by frame
// number, while a writer's lists start at index 0 with the first frame it received.
class RecordingWriter final : public FrameWriter {
 public:
  void WriteFrame(const std::uint8_t* frame, std::int64_t frameNumber) override {
    // A fatal failure returns from WriteFrame here, so a late frame is reported and not recorded.
    ASSERT_EQ(finished, 0) << "a frame after Finish";
    numbers.push_back(frameNumber);
    hashes.push_back(Sha256Hex(frame, kFrameBytes));
  }
  void Finish() override { ++finished; }

  std::vector<std::int64_t> numbers;
  std::vector<std::string> hashes;
  int finished = 0;
};

std::vector<std::string> ShowFrameHashes(std::int64_t last) {
  // One empty entry takes index 0, so that frame f's hash is at index f.
  std::vector<std::string> hashes(1);
  TestShow show;
  show.platform.SetFrameSink(
      [&](const std::uint8_t* frame, std::int64_t) { hashes.push_back(Sha256Hex(frame, kFrameBytes)); });
  show.Start();
  show.RunUntil(last);
  return hashes;
}

TEST(RenderFrames, FramesFirstToLastReachEveryWriterOnce) {
  struct Case {
    std::int64_t first, last;
  };
  const std::vector<std::string> show = ShowFrameHashes(250);
  for (const Case c : {Case{1, 1}, Case{1, 20}, Case{5, 9}, Case{234, 236}, Case{250, 250}}) {
    RecordingWriter a;
    RecordingWriter b;
    std::vector<std::int64_t> progress;
    // Progress counts from the show's first frame, because the frames before the range are
    // computed although not written: for 5 to 9 the total is 9 and nine calls come, while each
    // writer gets five frames.
    RenderFrames({c.first, c.last}, {&a, &b}, [&](std::int64_t done, std::int64_t total) {
      EXPECT_EQ(total, c.last);
      progress.push_back(done);
    });
    std::vector<std::int64_t> want;
    for (std::int64_t f = c.first; f <= c.last; ++f) want.push_back(f);
    EXPECT_EQ(a.numbers, want) << c.first << ".." << c.last;
    EXPECT_EQ(b.numbers, want);
    EXPECT_EQ(a.finished, 1);
    EXPECT_EQ(b.finished, 1);
    EXPECT_EQ(progress.size(), static_cast<std::size_t>(c.last)) << "every computed frame is reported";
    for (std::size_t k = 0; k < a.numbers.size(); ++k) {
      EXPECT_EQ(a.hashes[k], show[static_cast<std::size_t>(a.numbers[k])]) << "frame " << a.numbers[k];
      EXPECT_EQ(b.hashes[k], a.hashes[k]);
    }
  }
}

TEST(RenderFrames, FirstThreeHundredMatchTheReference) {
  const std::vector<std::string> reference = ReferenceFrameHashes();
  RecordingWriter w;
  RenderFrames({1, 300}, {&w});
  ASSERT_EQ(w.hashes.size(), 300U);
  for (std::size_t k = 0; k < w.hashes.size(); ++k) ASSERT_EQ(w.hashes[k], reference[k + 1]) << "frame " << k + 1;
}

}  // namespace
}  // namespace newyear::testing
