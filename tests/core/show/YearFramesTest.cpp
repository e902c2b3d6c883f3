// The show of another year against the defined one, frame by frame: the same
// until the first digit writer arrives (another year's figures stand where its
// spacing puts them, and their writers stop where they begin), different from
// then on; the greeting of 2000 is the defined show.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/Sha256.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

constexpr std::int64_t kFrames = 600;  // two show cycles and a half

std::vector<std::string> FrameHashes(std::int32_t year) {
  std::vector<std::string> hashes(1);
  TestShow show;
  show.platform.SetFrameSink(
      [&](const std::uint8_t* frame, std::int64_t) { hashes.push_back(Sha256Hex(frame, kFrameBytes)); });
  show.Start(year);
  show.RunUntil(kFrames);
  return hashes;
}

// Writer 1 arrives in frame 22; in another year it stops at the start of its
// figure, wherever the year's spacing puts that, even where its digit is
// 2000's 0, so frame 23 is the first that differs.
constexpr std::int64_t kFirstDifferent = 23;

TEST(YearFrames, SameAsTheDefinedShowUntilTheFirstDigitWriterArrives) {
  const std::vector<std::string> defined = FrameHashes(kDefinedYear);
  const std::vector<std::string> reference = ReferenceFrameHashes();
  for (std::int64_t f = 1; f < static_cast<std::int64_t>(reference.size()) && f <= kFrames; ++f) {
    ASSERT_EQ(defined[static_cast<std::size_t>(f)], reference[static_cast<std::size_t>(f)])
        << "the greeting of 2000 is the defined show, frame " << f;
  }
  // 2001, 2010, 2100 and 3000 change one digit each; 2027 two, 9999 all four.
  for (const std::int32_t year : {2027, 2001, 2010, 2100, 3000, 9999}) {
    const std::vector<std::string> hashes = FrameHashes(year);
    std::int64_t first = 0;
    std::int64_t different = 0;
    for (std::int64_t f = 1; f <= kFrames; ++f) {
      if (hashes[static_cast<std::size_t>(f)] == defined[static_cast<std::size_t>(f)]) continue;
      if (first == 0) first = f;
      ++different;
    }
    EXPECT_EQ(first, kFirstDifferent) << "year " << year;
    // Once the digits are written they stay on the sky (and the random draws part ways), so
    // nearly every later frame differs.
    EXPECT_GE(different, (kFrames - kFirstDifferent) * 9 / 10) << "year " << year;
  }
}

TEST(YearFrames, TheSameYearGivesTheSameFrames) { EXPECT_EQ(FrameHashes(2027), FrameHashes(2027)); }

}  // namespace
}  // namespace newyear::testing
