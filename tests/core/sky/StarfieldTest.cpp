// The stars: twinkling along their ramps, turning at the ends, and drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

#include "core/sky/Starfield.h"
#include "support/BareScene.h"
#include "support/PlainStars.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

// Colours 100 to 163 form four ramps of 16, numbered 0 to 3: 115 gives 0 and 116 gives 1. The
// result has a meaning for that range only.
int RampOf(int color) { return (color - 100) / 16; }

struct TwinkleCase {
  const char* name;
  std::uint8_t color;
  std::int8_t step;
  std::uint8_t nextColor;
  std::int8_t nextStep;
};

void PrintTo(const TwinkleCase& c, std::ostream* out) { *out << c.name; }

class Twinkle : public ::testing::TestWithParam<TwinkleCase> {};

TEST_P(Twinkle, OneStepAlongTheRamp) {
  const TwinkleCase& c = GetParam();
  BareScene bare;
  Scene& s = *bare.scene;
  s.starCount = 1;
  s.stars[1] = Star{12, 34, c.color, c.step, 1};
  TwinkleStars(s);
  EXPECT_EQ(s.stars[1].color, c.nextColor);
  EXPECT_EQ(s.stars[1].step, c.nextStep);
  EXPECT_EQ(s.stars[1].x, 12);
  EXPECT_EQ(s.stars[1].y, 34);
  EXPECT_EQ(s.stars[1].speed, 1);
  EXPECT_EQ(bare.Touched(), 0) << "twinkling draws nothing";
}

// An end colour sets the step before the step is applied, so a star turns and moves in the same
// frame: 115 with step 1 becomes 114 with step -1. FirstGoingUpGoesUp and LastGoingDownGoesDown
// show that a star at an end but already heading inwards just goes on.
INSTANTIATE_TEST_SUITE_P(
    Cases, Twinkle,
    ::testing::Values(
        TwinkleCase{"FirstOfGreyTurnsUp", 100, -1, 101, 1}, TwinkleCase{"FirstOfYellowTurnsUp", 116, -1, 117, 1},
        TwinkleCase{"FirstOfRedTurnsUp", 132, -1, 133, 1}, TwinkleCase{"FirstOfGreenTurnsUp", 148, -1, 149, 1},
        TwinkleCase{"FirstGoingUpGoesUp", 148, 1, 149, 1}, TwinkleCase{"LastOfGreyTurnsDown", 115, 1, 114, -1},
        TwinkleCase{"LastOfYellowTurnsDown", 131, 1, 130, -1}, TwinkleCase{"LastOfRedTurnsDown", 147, 1, 146, -1},
        TwinkleCase{"LastOfGreenTurnsDown", 163, 1, 162, -1}, TwinkleCase{"LastGoingDownGoesDown", 131, -1, 130, -1},
        TwinkleCase{"MiddleGoingUp", 120, 1, 121, 1}, TwinkleCase{"MiddleGoingDown", 120, -1, 119, -1},
        TwinkleCase{"NextToTheEndGoingUp", 162, 1, 163, 1}, TwinkleCase{"NextToTheStartGoingDown", 117, -1, 116, -1}),
    [](const ::testing::TestParamInfo<TwinkleCase>& p) { return std::string(p.param.name); });

// TwinkleStars as it reads: the eight comparisons, then the step.
void PlainTwinkle(Star& star) {
  const std::uint8_t c = star.color;
  if (c == 100 || c == 116 || c == 132 || c == 148) star.step = 1;
  if (c == 115 || c == 131 || c == 147 || c == 163) star.step = -1;
  // The sum is cut back to a byte and so wraps: 255 with step 1 becomes 0, and 0 with step -1
  // becomes 255.
  star.color = static_cast<std::uint8_t>(star.color + star.step);
}

TEST(Twinkle, MatchesThePlainRuleForEveryColourAndStep) {
  // Every colour a byte holds, with the steps a star has and ones it never has.
  BareScene bare;
  Scene& s = *bare.scene;
  std::vector<Star> plain;
  for (int color = 0; color <= 255; ++color) {
    for (const int step : {-1, 1, 0, 2, -128, 127}) {
      plain.push_back(Star{1, 2, static_cast<std::uint8_t>(color), static_cast<std::int8_t>(step), 0});
    }
  }
  // The 256 * 6 = 1536 stars run in batches of at most kStarCapacity, filled from slot 1, so slot
  // k of a batch belongs to plain[start + k - 1].
  for (std::size_t start = 0; start < plain.size(); start += kStarCapacity) {
    s.starCount = 0;
    for (std::size_t k = start; k < plain.size() && s.starCount < kStarCapacity; ++k) s.stars[++s.starCount] = plain[k];
    // 40 frames are more than the 30 of a full cycle, so a star on a ramp meets both of its ends.
    for (int frame = 0; frame < 40; ++frame) {
      TwinkleStars(s);
      for (std::int32_t k = 1; k <= s.starCount; ++k) {
        Star& want = plain[start + static_cast<std::size_t>(k - 1)];
        PlainTwinkle(want);
        ASSERT_EQ(s.stars[k].color, want.color)
            << "star " << start + static_cast<std::size_t>(k) << ", frame " << frame;
        ASSERT_EQ(s.stars[k].step, want.step) << "star " << start + static_cast<std::size_t>(k) << ", frame " << frame;
      }
    }
  }
}

TEST(Twinkle, EveryStartStaysInItsRampWithACycleOfThirtyFrames) {
  BareScene bare;
  Scene& s = *bare.scene;
  // One star for every start color and direction.
  std::vector<std::pair<std::uint8_t, std::int8_t>> starts;
  for (int color = 100; color <= 163; ++color) {
    for (const std::int8_t step : {std::int8_t{-1}, std::int8_t{1}}) starts.emplace_back(color, step);
  }
  s.starCount = static_cast<std::int32_t>(starts.size());
  for (std::int32_t k = 1; k <= s.starCount; ++k) {
    const auto& start = starts[static_cast<std::size_t>(k - 1)];
    s.stars[k] = Star{0, 0, start.first, start.second, 0};
  }
  std::vector<std::vector<std::uint8_t>> seen(starts.size());
  for (int frame = 0; frame < 100; ++frame) {
    TwinkleStars(s);
    for (std::int32_t k = 1; k <= s.starCount; ++k) {
      const Star& star = s.stars[k];
      const auto& start = starts[static_cast<std::size_t>(k - 1)];
      ASSERT_EQ(RampOf(star.color), RampOf(start.first)) << "start " << int(start.first) << " frame " << frame;
      ASSERT_TRUE(star.step == 1 || star.step == -1);
      seen[static_cast<std::size_t>(k - 1)].push_back(star.color);
    }
  }
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::vector<std::uint8_t>& colors = seen[k];
    // The smallest period is 30: every one of the 16 entries, the ends shown once.
    int period = 1;
    // Periods are tried from 1 upwards until one fits the 100 recorded colours. If none below 60
    // does, period ends at 60 and the check for 30 fails.
    while (period < 60) {
      bool repeats = true;
      for (std::size_t n = 0; n + static_cast<std::size_t>(period) < colors.size(); ++n) {
        if (colors[n] != colors[n + static_cast<std::size_t>(period)]) repeats = false;
      }
      if (repeats) break;
      ++period;
    }
    EXPECT_EQ(period, 30) << "start " << int(starts[k].first) << " step " << int(starts[k].second);
    std::map<int, int> visits;
    for (std::size_t n = 0; n < 30; ++n) ++visits[colors[n]];
    // A cycle shows the 14 inner colours twice and the two ends once: 28 + 2 = 30. The size is
    // checked ahead of the lookups below, because operator[] adds a missing key and would change
    // it.
    EXPECT_EQ(visits.size(), 16U);
    // Colour 120 lies in ramp 1, so low is 116 and the top is 131.
    const int low = 100 + 16 * RampOf(starts[k].first);
    EXPECT_EQ(visits[low], 1);
    EXPECT_EQ(visits[low + 15], 1);
  }
}

TEST(Twinkle, StarAt155GoingDownWalksToTheBottomAndBack) {
  BareScene bare;
  Scene& s = *bare.scene;
  s.starCount = 1;
  s.stars[1] = Star{0, 6, 155, -1, 0};
  std::vector<int> shown{155};
  // Seven steps take 155 down to 148, fifteen climb to 163, and the last two go back to 161: 24 in
  // all.
  for (int n = 0; n < 24; ++n) {
    TwinkleStars(s);
    shown.push_back(s.stars[1].color);
  }
  const std::vector<int> want = {155, 154, 153, 152, 151, 150, 149, 148, 149, 150, 151, 152, 153,
                                 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 162, 161};
  EXPECT_EQ(shown, want);
}

TEST(PlotStars, EachStarIsOnePixelAndTheHigherIndexWins) {
  BareScene bare;
  Scene& s = *bare.scene;
  s.starCount = 4;
  s.stars[1] = Star{0, 0, 120, 1, 0};
  s.stars[2] = Star{319, 199, 163, 1, 0};
  s.stars[3] = Star{17, 42, 101, -1, 2};
  s.stars[4] = Star{0, 0, 140, 1, 0};
  // Stars 1 and 4 share (0, 0), so four stars touch three pixels, and star 4's 140 must replace
  // star 1's 120. Star 2 sits in the far corner of the 320 by 200 picture.
  PlotStars(s);
  EXPECT_EQ(bare.Touched(), 3);
  EXPECT_EQ(bare.At(0, 0), 140);
  EXPECT_EQ(bare.At(319, 199), 163);
  EXPECT_EQ(bare.At(17, 42), 101);
}

// The one pass over the stars against the two routines it stands for, with
// stars sharing pixels and at every colour and step a star meets.
TEST(PlotAndTwinkleStars, DrawsAndTwinklesAsPlotStarsThenTwinkleStars) {
  BareScene one;
  BareScene two;
  std::vector<Star> stars;
  for (int color = 100; color <= 163; ++color) {
    for (const int step : {-1, 1}) {
      const int k = static_cast<int>(stars.size());
      // 37 and 320 share no factor, so these 128 stars land in 128 different columns. Their rows
      // stay within 0 to 7, which is why the pixel comparison below covers just eight rows.
      stars.push_back(Star{static_cast<std::int16_t>((k * 37) % 320), static_cast<std::int16_t>((k * 11) % 8),
                           static_cast<std::uint8_t>(color), static_cast<std::int8_t>(step), 0});
    }
  }
  // Slots beyond the 128 stars get value-initialized ones, which are alike and so fall on one
  // place.
  stars.resize(kStarCapacity);
  for (Scene* s : {one.scene.get(), two.scene.get()}) {
    s->starCount = kStarCapacity;
    for (std::int32_t k = 1; k <= kStarCapacity; ++k) s->stars[k] = stars[static_cast<std::size_t>(k - 1)];
  }
  for (int frame = 0; frame < 40; ++frame) {
    // The single pass must plot a star's colour before stepping it, as the two calls on the other
    // scene do; twinkling first would show the colours one step early.
    PlotAndTwinkleStars(*one.scene);
    PlotStars(*two.scene);
    TwinkleStars(*two.scene);
    for (std::int32_t k = 1; k <= kStarCapacity; ++k) {
      ASSERT_EQ(one.scene->stars[k].color, two.scene->stars[k].color) << "star " << k << ", frame " << frame;
      ASSERT_EQ(one.scene->stars[k].step, two.scene->stars[k].step) << "star " << k << ", frame " << frame;
    }
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 320; ++x) ASSERT_EQ(one.At(x, y), two.At(x, y)) << x << "," << y << ", frame " << frame;
    }
  }
}

TEST(PlotStars, FirstFrameShowsTheStartColorsAndTheSecondTheTwinkledOnes) {
  TestShow show;
  show.Start();
  // Copied before the frame because Frame changes the colours. The first picture must match this
  // copy and the second the copy taken after frame one, since a frame draws the stars before it
  // twinkles them.
  std::vector<Star> start(show.scene->stars.begin(), show.scene->stars.end());
  show.Frame();
  const std::vector<std::uint8_t> first = show.platform.LastFrame();
  std::vector<Star> twinkled(show.scene->stars.begin(), show.scene->stars.end());
  show.Frame();
  const std::vector<std::uint8_t> second = show.platform.LastFrame();
  // Nothing but stars is drawn in the first two frames; where stars share a pixel the later one shows.
  std::map<std::pair<int, int>, std::pair<int, int>> expected;
  for (std::size_t k = 0; k < start.size(); ++k) {
    // Stars are visited in slot order and the assignment replaces an earlier one at the same
    // place, so the map keeps the star that shows.
    expected[{start[k].x, start[k].y}] = {start[k].color, twinkled[k].color};
  }
  int lit = 0;
  // Bytes run row by row, 320 to a row: p = 13457 is x = 17, y = 42.
  for (std::size_t p = 0; p < kFrameBytes; ++p) {
    const auto it = expected.find({static_cast<int>(p % 320), static_cast<int>(p / 320)});
    if (it == expected.end()) {
      ASSERT_EQ(first[p], 0) << p;
      ASSERT_EQ(second[p], 0) << p;
    } else {
      EXPECT_EQ(first[p], it->second.first) << p;
      EXPECT_EQ(second[p], it->second.second) << p;
      ++lit;
    }
  }
  // A star placed outside the picture would be in the map but not be met by the loop, leaving lit
  // short.
  EXPECT_EQ(lit, static_cast<int>(expected.size()));
}

TEST(Starfield, StarsKeepTheirPlacesAndRampsThroughTheShow) {
  TestShow show;
  show.Start();
  std::vector<Star> start(show.scene->stars.begin(), show.scene->stars.end());
  for (int f = 0; f < 600; ++f) {
    show.Frame();
    for (std::size_t k = 0; k < start.size(); ++k) {
      // Scene slots start at 1 and the copied vector at 0, hence k + 1. The colour itself changes
      // with the twinkling, so its ramp is compared instead, over 600 frames or 20 cycles.
      const Star& star = show.scene->stars[static_cast<std::int32_t>(k + 1)];
      ASSERT_EQ(star.x, start[k].x);
      ASSERT_EQ(star.y, start[k].y);
      ASSERT_EQ(star.speed, start[k].speed);
      ASSERT_EQ(RampOf(star.color), RampOf(start[k].color)) << "star " << k + 1 << " frame " << f + 1;
    }
  }
}

}  // namespace
}  // namespace newyear::testing
