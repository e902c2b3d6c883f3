// Every listed frame against the committed hash list: the first 1200 from an
// independently made model of the show, the rest from this renderer once it
// matched them (tests/data/README.md), over twenty-one show cycles and resets.
#include <gtest/gtest.h>

#include "support/Sha256.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

TEST(ReferenceFrames, EveryListedFrameMatches) {
  const std::vector<std::string> reference = ReferenceFrameHashes();
  ASSERT_GE(reference.size(), 5001U) << "frames 1..5000 at least";
  const auto last = static_cast<std::int64_t>(reference.size()) - 1;
  TestShow show;
  std::int64_t differing = 0;
  show.platform.SetFrameSink([&](const std::uint8_t* frame, std::int64_t number) {
    if (differing == 0 && Sha256Hex(frame, kFrameBytes) != reference[static_cast<std::size_t>(number)]) {
      differing = number;
    }
  });
  show.Start();
  show.RunUntil(last);
  EXPECT_EQ(show.platform.FramesPresented(), last);
  EXPECT_EQ(differing, 0) << "first differing frame";
}

}  // namespace
}  // namespace newyear::testing
