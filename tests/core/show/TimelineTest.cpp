// The show's timeline at one frame per tick: writer launches, arrivals, the
// end of writing and departures, the finale, the sparkle countdown, the reset,
// and the cycles after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "TimelineRecorder.h"
#include "core/show/FrameSequencer.h"
#include "support/Bodies.h"
#include "support/TestShow.h"
#include "support/WriterLaunchSets.h"

namespace newyear::testing {
namespace {

// Length of a cycle in frames, one less than kReset because frame 1 falls in tick 0: the reset in
// frame 235 happens in tick 234, which then plays the part tick 0 had for the first cycle. Writer
// 1 therefore launches in frame 12 and again in frame 246.
constexpr std::int64_t kCycleFrames = 234;

// Frames of launch, arrival, end of writing and departure in the first cycle.
const WriterFrames kFirstCycle[8] = {
    {},
    {12, 22, 35, 44},
    {23, 26, 39, 50},
    {34, 41, 54, 68},
    {45, 48, 58, 73},
    {56, 61, 68, 101},
    {67, 73, 102, 118},
    {78, 80, 110, 129},
};
// The finale falls in the frame in which writer 7 departs. From the sparkle to the reset are 45
// frames, 15 countdown steps of three frames each.
constexpr std::int64_t kFinale = 129;
constexpr std::int64_t kSparkle = 190;
constexpr std::int64_t kReset = 235;

// Compares a recorded cycle with the first-cycle table moved `shift` frames later. An event that
// the recorder never saw stays 0 and so fails here as well. `what` only labels the messages.
void ExpectCycle(const CycleFrames& got, std::int64_t shift, const char* what) {
  for (std::size_t k = 1; k <= 7; ++k) {
    const WriterFrames& want = kFirstCycle[k];
    const WriterFrames& w = got.writers[k];
    EXPECT_EQ(w.launch, want.launch + shift) << what << ", writer " << k << " launch";
    EXPECT_EQ(w.arrival, want.arrival + shift) << what << ", writer " << k << " arrival";
    EXPECT_EQ(w.endOfWriting, want.endOfWriting + shift) << what << ", writer " << k << " end of writing";
    EXPECT_EQ(w.departure, want.departure + shift) << what << ", writer " << k << " departure";
  }
  EXPECT_EQ(got.finale, kFinale + shift) << what << ", finale";
  EXPECT_EQ(got.sparkle, kSparkle + shift) << what << ", sparkle";
  EXPECT_EQ(got.reset, kReset + shift) << what << ", reset";
  EXPECT_EQ(got.textPixelsAtReset, 2370) << what << ", text pixels at the reset";
}

// One show and one recording shared by the tests of this suite, since the run covers more than a
// thousand frames. Tests must only read them; one that needs to step a show has to make its own.
class TimelineOfFiveCycles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    show_ = new TestShow;
    show_->Start();
    recorder_ = new TimelineRecorder(*show_);
    // Ends in frame 1191, 20 frames after the fifth reset in frame 1171. That is enough to see
    // writer 1 launched in frame 1182 of the sixth cycle, but not its arrival, due in frame 1192.
    recorder_->RunUntil(kReset + 4 * kCycleFrames + 20);
  }
  static void TearDownTestSuite() {
    // The recorder holds a reference to the show, so it is deleted first.
    delete recorder_;
    delete show_;
  }
  static TestShow* show_;
  static TimelineRecorder* recorder_;
};
TestShow* TimelineOfFiveCycles::show_ = nullptr;
TimelineRecorder* TimelineOfFiveCycles::recorder_ = nullptr;

TEST_F(TimelineOfFiveCycles, FirstCycleFollowsTheWorkedTimeline) {
  ASSERT_GE(recorder_->Cycles().size(), 1U);
  ExpectCycle(recorder_->Cycles()[0], 0, "cycle 1");
}

TEST_F(TimelineOfFiveCycles, EveryLaterCycleRepeatsIt234FramesLater) {
  const std::vector<CycleFrames>& cycles = recorder_->Cycles();
  ASSERT_GE(cycles.size(), 6U);  // five complete cycles and the start of a sixth
  for (std::size_t c = 1; c < 5; ++c) {
    const std::string what = "cycle " + std::to_string(c + 1);
    ExpectCycle(cycles[c], static_cast<std::int64_t>(c) * kCycleFrames, what.c_str());
  }
  EXPECT_EQ(cycles[5].writers[1].launch, 12 + 5 * kCycleFrames);
}

TEST_F(TimelineOfFiveCycles, WritersAreLaunchedElevenTicksApart) {
  for (std::size_t c = 0; c < 5; ++c) {
    const CycleFrames& cycle = recorder_->Cycles()[c];
    for (std::size_t k = 1; k <= 7; ++k) {
      // At one frame per tick, frame f begins in tick f - 1.
      EXPECT_EQ(cycle.launchTicks[k], cycle.writers[k].launch - 1) << "cycle " << c + 1 << " writer " << k;
      // Writer 1 has no predecessor in its cycle, and entry 0 is unused, so the differences start
      // with writer 2.
      if (k > 1) {
        EXPECT_EQ(cycle.launchTicks[k] - cycle.launchTicks[k - 1], 11);
      }
    }
  }
}

TEST_F(TimelineOfFiveCycles, SparkleCountsDownInGroupsOfThreeFrames) {
  const std::vector<FrameFacts>& facts = recorder_->Facts();
  for (std::int64_t c = 0; c < 5; ++c) {
    // In the first cycle f0 is 190: the countdown reads 15 after frames 190 to 192, 14 after 193
    // to 195, and 1 after 232 to 234. Frame 235 takes it to 0 and resets the show.
    const std::int64_t f0 = kSparkle + c * kCycleFrames;
    for (std::int64_t f = f0; f < f0 + 45; ++f) {
      const FrameFacts& after = facts[static_cast<std::size_t>(f)];
      EXPECT_TRUE(after.sparkling) << "after frame " << f;
      EXPECT_EQ(after.sparkleCountdown, 15 - (f - f0) / 3) << "after frame " << f;
    }
    const FrameFacts& afterReset = facts[static_cast<std::size_t>(f0 + 45)];
    EXPECT_FALSE(afterReset.sparkling);
    EXPECT_EQ(afterReset.sparkleCountdown, 0);
    EXPECT_FALSE(facts[static_cast<std::size_t>(f0 - 1)].sparkling);
  }
}

TEST_F(TimelineOfFiveCycles, InvariantsHoldAtEveryFrameBoundary) {
  // Checked again on a fresh show, frame by frame.
  TestShow show;
  show.Start();
  // 469 frames, ending with the second reset, so the rules are also checked across a reset and
  // through a cycle that began with one.
  for (std::int64_t f = 1; f <= kReset + kCycleFrames; ++f) {
    show.Frame();
    const Scene& s = *show.scene;
    ASSERT_GE(s.cometCount, 0);
    ASSERT_LE(s.cometCount, 10);
    ASSERT_GE(s.writerCount, 0);
    ASSERT_LE(s.writerCount, 7);
    ASSERT_LE(s.textPixelCount, 2370);
    ASSERT_EQ(s.textPixelCount % 3, 0);
    for (std::int32_t k = 1; k <= 7; ++k) {
      // A writer not yet launched must carry no flags, or it would count as arrived or finished as
      // soon as it is launched.
      if (k > s.writerCount) {
        ASSERT_FALSE(s.arrived[k] || s.finished[k] || s.departed[k]) << "frame " << f << " writer " << k;
      }
      // The flags can only build up in the order arrived, finished, departed; these two lines say
      // that a later flag implies the one before it.
      ASSERT_TRUE(!s.departed[k] || s.finished[k]) << "frame " << f << " writer " << k;
      ASSERT_TRUE(!s.finished[k] || s.arrived[k]) << "frame " << f << " writer " << k;
    }
    EXPECT_EQ(s.frameStart, f - 1);
  }
}

// Frame 18 is the earliest possible one: its tick 17 exceeds 20 - r only if r is 4, while tick 16
// of the frame before is not above 16 even then.
TEST(Timeline, FirstCometIsLaunchedInFrame18FromTheRight) {
  TestShow show;
  show.Start();
  show.RunUntil(17);
  EXPECT_EQ(show.scene->cometCount, 0);
  show.Frame();
  ASSERT_EQ(show.scene->cometCount, 1);
  EXPECT_EQ(show.scene->cometTimer, 17);
  const Body& comet = show.scene->comets[1];
  // It was launched and then moved once in the same frame.
  EXPECT_TRUE(Extended(comet.vx) == Extended(-18));
  EXPECT_TRUE(Extended(comet.vy) == Extended(-1));
  // Taking the velocity off again gives the launch point, (325, 97), just beyond the right edge of
  // the 320 pixel wide picture.
  EXPECT_TRUE(comet.x - comet.vx == Extended(325));
  EXPECT_TRUE(comet.y - comet.vy == Extended(97));
}

TEST(Timeline, CometLaunchesFollowTheTickRuleInEveryFrame) {
  // A launch happens exactly when more than 20 - r ticks have passed since the
  // last one (r the frame's first draw, Random(5)) and fewer than 10 comets fly.
  TestShow show;
  show.Start();
  std::vector<std::int64_t> launches;
  int blockedByTen = 0;
  for (std::int64_t f = 1; f <= 2000; ++f) {
    const Scene& s = *show.scene;
    // Has to be copied before the frame runs, because the rule uses the frame's first draw.
    // Drawing from the scene's own generator would change the show under test.
    RandomSource peek = s.random;
    const std::int32_t r = peek.Random(5);
    const std::int32_t tick = static_cast<std::int32_t>(f - 1);
    const bool due = tick - s.cometTimer > 20 - r;
    const bool room = s.cometCount < 10;
    if (due && !room) ++blockedByTen;
    const std::int32_t timerBefore = s.cometTimer;
    show.Frame();
    // A due launch sets the timer to a tick later than its old value, so a changed timer is a
    // reliable sign; the comet count is not, as a comet may retire in the same frame.
    const bool launched = s.cometTimer != timerBefore;
    ASSERT_EQ(launched, due && room) << "frame " << f;
    if (launched) {
      ASSERT_EQ(s.cometTimer, tick);
      launches.push_back(f);
    }
  }
  ASSERT_GT(launches.size(), 50U);
  EXPECT_EQ(launches.front(), 18);
  std::set<std::int64_t> gaps;
  for (std::size_t k = 1; k < launches.size(); ++k) gaps.insert(launches[k] - launches[k - 1]);
  // With r = 4 a launch needs more than 16 ticks, so 17 is the shortest gap. With r = 0 it needs
  // more than 20, so 21 is the longest, unless a full list held a launch back.
  EXPECT_GE(*gaps.begin(), 17);
  if (blockedByTen == 0) {
    EXPECT_LE(*gaps.rbegin(), 21);
  }
}

TEST(Timeline, WriterLaunchSetsReplaceTheCometValues) {
  TestShow show;
  show.Start();
  for (std::int32_t k = 1; k <= 7; ++k) {
    // Stops one frame short of the launch, so that the count is seen to change in exactly the
    // expected frame.
    show.RunUntil(kFirstCycle[k].launch - 1);
    ASSERT_EQ(show.scene->writerCount, k - 1);
    show.Frame();
    ASSERT_EQ(show.scene->writerCount, k);
    const Body& w = show.scene->writers[k];
    const LaunchSet& set = kLaunchSets[k];
    // One flight step has been taken in the launch frame.
    EXPECT_TRUE(Extended(w.vx) == Extended(set.vx)) << "writer " << k;
    EXPECT_TRUE(Extended(w.vy) == Extended(set.vy)) << "writer " << k;
    // The body has already moved once by its velocity, so this subtraction gives back the starting
    // position of the set.
    EXPECT_TRUE(w.x - w.vx == Extended(set.x)) << "writer " << k;
    EXPECT_TRUE(w.y - w.vy == Extended(set.y)) << "writer " << k;
    EXPECT_EQ(w.color, 100) << "writer " << k;
    EXPECT_FALSE(show.scene->arrived[k]);
  }
}

// The timeline without comets: ten idle comets fill the list for the whole run.
class TimelineWithoutComets : public ::testing::Test {
 protected:
  // The comets are parked before the first frame, so none is ever launched. The sink copies frames
  // 189 to 236, from one frame before the sparkle to one after the reset, for reading once the run
  // is over.
  void SetUp() override {
    show_.Start();
    ParkTenIdleComets(*show_.scene);
    show_.platform.SetFrameSink([this](const std::uint8_t* frame, std::int64_t number) {
      if (number >= kSparkle - 1 && number <= kReset + 1) {
        frames_[number].assign(frame, frame + kFrameBytes);
      }
    });
  }
  TestShow show_;
  std::map<std::int64_t, std::vector<std::uint8_t>> frames_;
};

TEST_F(TimelineWithoutComets, WritersKeepTheirTimeline) {
  TimelineRecorder recorder(show_);
  recorder.RunUntil(kReset + 1);
  ExpectCycle(recorder.Cycles()[0], 0, "without comets");
  EXPECT_EQ(show_.scene->cometCount, 10);
}

// Whether each text position shows lettering (or the year's digits).
using TextPositions = std::map<std::pair<int, int>, bool>;

// How the text's colours spread in one frame: in the shimmer, how far below
// each ramp's top they reach; in the sparkle, how far above its black foot,
// below `countdown`. A colour outside that range is named in `outside`.
struct TextColours {
  int reach = -1;
  std::string outside;
};

TextColours TextColoursIn(const std::vector<std::uint8_t>& frame, const TextPositions& positions, bool shimmer,
                          int countdown) {
  TextColours colours;
  for (const auto& [pos, lettering] : positions) {
    const int color = frame[static_cast<std::size_t>(pos.first + 320 * pos.second)];
    const int top = lettering ? 115 : 163;
    const int base = lettering ? 100 : 148;
    const bool inRange = shimmer ? color <= top && color >= top - 9 : color >= base && color < base + countdown;
    if (!inRange) {
      colours.outside = "color " + std::to_string(color);
      return colours;
    }
    colours.reach = std::max(colours.reach, shimmer ? top - color : color - base);
  }
  return colours;
}

TEST_F(TimelineWithoutComets, TextShimmersThenSparklesDownToBlackAndIsGoneAfterTheReset) {
  show_.RunUntil(kSparkle - 1);
  const Scene& s = *show_.scene;
  ASSERT_EQ(s.textPixelCount, 2370);
  // The pixel shown at each text position is the last deposited there.
  TextPositions letteringAt;
  for (std::int32_t k = 1; k <= s.textPixelCount; ++k) {
    letteringAt[{s.textPixels[k].x, s.textPixels[k].y}] = s.textPixels[k].lettering;
  }
  std::set<std::pair<int, int>> starAt;
  for (std::int32_t k = 1; k <= s.starCount; ++k) starAt.insert({s.stars[k].x, s.stars[k].y});
  show_.RunUntil(kReset + 1);
  EXPECT_EQ(s.textPixelCount, 0);
  ASSERT_EQ(frames_.size(), static_cast<std::size_t>(kReset + 1 - (kSparkle - 1) + 1));

  for (std::int64_t f = kSparkle - 1; f <= kReset; ++f) {
    const std::vector<std::uint8_t>& frame = frames_[f];
    // Shimmer up to the frame in which sparkling starts; then groups of three frames per countdown step.
    const bool shimmer = f <= kSparkle;
    const int countdown = shimmer ? 0 : static_cast<int>(15 - (f - kSparkle - 1) / 3);
    const TextColours colours = TextColoursIn(frame, letteringAt, shimmer, countdown);
    ASSERT_EQ(colours.outside, "") << "frame " << f << " countdown " << countdown;
    // With over a thousand pixels every value of the range turns up.
    EXPECT_EQ(colours.reach, shimmer ? 9 : countdown - 1) << "frame " << f;
  }
  // The last three frames with text show every pixel in the black first entry of its ramp.
  for (std::int64_t f = kReset - 2; f <= kReset; ++f) {
    for (const auto& [pos, lettering] : letteringAt) {
      EXPECT_EQ(frames_[f][static_cast<std::size_t>(pos.first + 320 * pos.second)], lettering ? 100 : 148)
          << "frame " << f << " (" << pos.first << ", " << pos.second << ")";
    }
  }

  // The frame after the reset has no text: only stars remain at those places.
  const std::vector<std::uint8_t>& after = frames_[kReset + 1];
  for (const auto& [pos, lettering] : letteringAt) {
    if (starAt.count(pos) != 0) continue;
    EXPECT_EQ(after[static_cast<std::size_t>(pos.first + 320 * pos.second)], 0)
        << "(" << pos.first << ", " << pos.second << ")";
  }
}

TEST(ShowReset, ClearsTheWritersAndTextAndLeavesEverythingElse) {
  TestShow show;
  show.Start();
  show.RunUntil(kSparkle + 10);
  Scene& s = *show.scene;
  ASSERT_TRUE(s.sparkling);
  ASSERT_GT(s.cometCount, 0);
  const auto before = std::make_unique<Scene>(s);
  show.platform.IdleUntilTick(s.frameStart + 3);
  ShowReset(s);

  for (std::int32_t k = 1; k <= 7; ++k) {
    EXPECT_FALSE(s.arrived[k] || s.finished[k] || s.departed[k]) << k;
    EXPECT_TRUE(SameBody(s.writers[k], before->writers[k])) << "writer " << k;
    for (std::int32_t e = 1; e <= kTrailLength; ++e) ASSERT_EQ(s.trails[k][e], before->trails[k][e]);
  }
  EXPECT_EQ(s.launchTimer, show.platform.TickCount());
  EXPECT_EQ(s.writerCount, 0);
  EXPECT_EQ(s.textPixelCount, 0);
  EXPECT_FALSE(s.sparkling);
  EXPECT_FALSE(s.finaleStarted);

  EXPECT_EQ(s.cometCount, before->cometCount);
  EXPECT_EQ(s.cometTimer, before->cometTimer);
  for (std::int32_t k = 1; k <= kCometCapacity; ++k) EXPECT_TRUE(SameBody(s.comets[k], before->comets[k])) << k;
  for (std::int32_t k = 1; k <= kStarCapacity; ++k) EXPECT_TRUE(SameStar(s.stars[k], before->stars[k])) << k;
  EXPECT_EQ(s.finaleTimer, before->finaleTimer);
  EXPECT_EQ(s.sparkleTimer, before->sparkleTimer);
  EXPECT_EQ(s.sparkleCountdown, before->sparkleCountdown);
  EXPECT_EQ(s.random.State(), before->random.State());
  EXPECT_EQ(s.random.Draws(), before->random.Draws());
  EXPECT_EQ(s.penPathCount, before->penPathCount);
  for (std::int32_t k = 1; k <= 5000; ++k) {
    ASSERT_EQ(s.textPixels[k].x, before->textPixels[k].x);
    ASSERT_EQ(s.textPixels[k].y, before->textPixels[k].y);
  }
}

TEST(ShowReset, TheResetFrameKeepsCometsAndStarsAsAFrameWithoutTheResetWould) {
  // Run the reset frame twice from the same state, once with the sparkle
  // clock held back so that no reset happens: everything else comes out the same.
  TestShow show;
  show.Start();
  show.RunUntil(kReset - 1);
  ASSERT_EQ(show.scene->sparkleCountdown, 1);

  TestShow twin;
  twin.Start();
  twin.RunUntil(kReset - 1);
  twin.scene->sparkleTimer = twin.platform.TickCount();

  show.Frame();
  twin.Frame();
  ASSERT_EQ(show.scene->writerCount, 0);
  ASSERT_EQ(twin.scene->writerCount, 7);
  const Scene& a = *show.scene;
  const Scene& b = *twin.scene;
  EXPECT_EQ(a.cometCount, b.cometCount);
  for (std::int32_t k = 1; k <= a.cometCount; ++k) EXPECT_TRUE(SameBody(a.comets[k], b.comets[k])) << k;
  for (std::int32_t k = 1; k <= kStarCapacity; ++k) EXPECT_TRUE(SameStar(a.stars[k], b.stars[k])) << k;
  EXPECT_EQ(a.random.State(), b.random.State());
  // The reset frame still shows the text.
  EXPECT_EQ(show.platform.LastFrame(), twin.platform.LastFrame());
}

}  // namespace
}  // namespace newyear::testing
