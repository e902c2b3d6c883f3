// The show of another year against the defined one, frame by frame: the same
// until the first writer whose digit differs starts writing, different from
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
  show.platform.SetFrameSink([&](const std::uint8_t* frame, std::int64_t) { hashes.push_back(Sha256Hex(frame, kFrameBytes)); });
  show.Start(year);
  show.RunUntil(kFrames);
  return hashes;
}

struct YearCase {
  std::int32_t year;
  // The first frame that differs from the defined show's: the frame after
  // the arrival of the first writer whose digit differs (writer 1 arrives in
  // frame 22, writer 2 in 26, writer 3 in 41, writer 4 in 48); 0 for none.
  std::int64_t firstDifferent;
};

TEST(YearFrames, SameAsTheDefinedShowUntilADifferentDigitIsWritten) {
  const std::vector<std::string> defined = FrameHashes(kDefinedYear);
  const std::vector<std::string> reference = ReferenceFrameHashes();
  for (std::int64_t f = 1; f < static_cast<std::int64_t>(reference.size()) && f <= kFrames; ++f) {
    ASSERT_EQ(defined[static_cast<std::size_t>(f)], reference[static_cast<std::size_t>(f)])
        << "the greeting of 2000 is the defined show, frame " << f;
  }
  const YearCase cases[] = {
      {2027, 23},  // writers 1 and 2: 7 and 2
      {2001, 23},  // writer 1 only
      {2010, 27},  // writer 2 only
      {2100, 42},  // writer 3 only
      {3000, 49},  // writer 4 only
      {9999, 23},
  };
  for (const YearCase& c : cases) {
    const std::vector<std::string> hashes = FrameHashes(c.year);
    std::int64_t first = 0;
    std::int64_t different = 0;
    for (std::int64_t f = 1; f <= kFrames; ++f) {
      if (hashes[static_cast<std::size_t>(f)] == defined[static_cast<std::size_t>(f)]) continue;
      if (first == 0) first = f;
      ++different;
    }
    EXPECT_EQ(first, c.firstDifferent) << "year " << c.year;
    // Once the digit is written it stays on the sky (and the random draws part ways), so
    // nearly every later frame differs.
    EXPECT_GE(different, (kFrames - c.firstDifferent) * 9 / 10) << "year " << c.year;
  }
}

TEST(YearFrames, TheSameYearGivesTheSameFrames) {
  EXPECT_EQ(FrameHashes(2027), FrameHashes(2027));
}

}  // namespace
}  // namespace newyear::testing
