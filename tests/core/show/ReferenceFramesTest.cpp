// The first 300 frames, the first show cycle with its reset and the start of
// the second, against hashes of an independently made model of the show.
#include <gtest/gtest.h>

#include "support/Sha256.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

TEST(ReferenceFrames, First300FramesMatchTheReference) {
  const std::vector<std::string> reference = ReferenceFrameHashes();
  ASSERT_EQ(reference.size(), 301U);
  TestShow show;
  std::vector<std::string> got(1);
  show.platform.SetFrameSink([&](const std::uint8_t* frame, std::int64_t) {
    got.push_back(Sha256Hex(frame, kFrameBytes));
  });
  show.Start();
  show.RunUntil(300);
  ASSERT_EQ(got.size(), reference.size());
  for (std::size_t f = 1; f < reference.size(); ++f) {
    ASSERT_EQ(got[f], reference[f]) << "first differing frame: " << f;
  }
}

}  // namespace
}  // namespace newyear::testing
