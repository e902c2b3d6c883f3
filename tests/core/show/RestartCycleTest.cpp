// A cycle started at a chosen tick, so that the number's last point is
// written in a given tick; and a show that ends by itself after some cycles.
// All on the virtual clock: start-up and frame 1 in tick 0, frame f in tick f - 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <vector>

#include "core/show/FrameSequencer.h"
#include "core/show/NumberTiming.h"
#include "core/show/Program.h"
#include "core/writing/WriterTable.h"
#include "core/writing/Writing.h"
#include "machine/Ticks.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

std::int32_t NumberPixels(const Scene& scene) {
  std::int32_t count = 0;
  for (std::int32_t k = 1; k <= scene.textPixelCount; ++k) count += scene.textPixels[k].lettering ? 0 : 1;
  return count;
}

// The text pixels of the number in a whole cycle: three per writing step of each digit writer.
std::int32_t WholeNumberPixels(const Scene& scene) {
  std::int32_t pixels = 0;
  for (std::int32_t n = 1; n <= kWriterCount; ++n) {
    if (!WriterRowOf(n).lettering) pixels += 3 * FigureSteps(scene, n);
  }
  return pixels;
}

// A show driven pass by pass as a back end drives it, noting the tick of
// every frame in which the number became whole.
struct RunningShow {
  explicit RunningShow(std::int32_t year) { show.Start(year); }

  // Passes until `lastFrame` has run or the show ends; false when it ended.
  bool RunUntil(std::int64_t lastFrame) {
    while (show.framesRun < lastFrame) {
      const std::int32_t before = NumberPixels(*show.scene);
      if (!MainLoopPass(*show.scene, run)) return false;
      ++show.framesRun;
      const std::int32_t after = NumberPixels(*show.scene);
      if (after == WholeNumberPixels(*show.scene) && before != after) numberDoneTicks.push_back(show.scene->frameStart);
      WaitTicksSince(*show.scene, 0);
    }
    return true;
  }

  TestShow show;
  ShowRun run;
  std::vector<std::int32_t> numberDoneTicks;
};

TEST(FramesToNumberEnd, IsTheFrameOfTheNumbersLastPixelInThePlainShowLessOne) {
  for (const std::int32_t year : {2000, 2027, 1234, 1999, 5678, 9012, 9999, 1111, 8888}) {
    SCOPED_TRACE(year);
    RunningShow plain(year);
    ASSERT_TRUE(plain.RunUntil(300));
    ASSERT_EQ(plain.numberDoneTicks.size(), 2U);
    // Frame f begins in tick f - 1, and the lead counts from frame 1.
    EXPECT_EQ(FramesToNumberEnd(year), plain.numberDoneTicks[0]);
    // The second cycle's number: the lead after the show reset of frame 235 (tick 234).
    EXPECT_EQ(plain.numberDoneTicks[1] - 234, FramesToNumberEnd(year));
  }
  EXPECT_EQ(FramesToNumberEnd(2000), 57);
}

struct NumberAt {
  std::int32_t year;
  std::int64_t numberTick;  // the tick in which the number's last point is wanted
};

void PrintTo(const NumberAt& c, std::ostream* out) { *out << c.year << " at tick " << c.numberTick; }

class RestartedCycle : public ::testing::TestWithParam<NumberAt> {};

TEST_P(RestartedCycle, WritesTheNumbersLastPointInTheWantedTick) {
  const NumberAt& c = GetParam();
  RunningShow show(c.year);
  // The moment as the back ends give it: how long after tick 0, here just as that tick begins.
  show.run.restartTick = NumberCue(c.year, [ns = TickStart(c.numberTick)] { return ns; });
  ASSERT_TRUE(show.RunUntil(c.numberTick + 1));  // up to the frame of that tick
  ASSERT_FALSE(show.run.restartTick);
  ASSERT_FALSE(show.numberDoneTicks.empty());
  EXPECT_EQ(show.numberDoneTicks.back(), c.numberTick);
  // The number is written once at the wanted tick, not a frame before it.
  ASSERT_TRUE(show.RunUntil(c.numberTick + 2));
  EXPECT_EQ(show.numberDoneTicks.back(), c.numberTick);
}

// Ticks in every phase of a cycle: writing, finale wait, sparkle, the reset
// frame itself (235 is frame 236's tick, right after a reset), and far on.
INSTANTIATE_TEST_SUITE_P(Years, RestartedCycle,
                         ::testing::Values(NumberAt{2000, 100}, NumberAt{2000, 57 + 150}, NumberAt{2000, 57 + 200},
                                           NumberAt{2000, 57 + 234}, NumberAt{2000, 57 + 235},
                                           NumberAt{2000, 3600 * 18 + 7}, NumberAt{2027, 1000}, NumberAt{1234, 777},
                                           NumberAt{9999, 4321}, NumberAt{5678, 250}, NumberAt{1999, 469},
                                           NumberAt{8888, 2000}));

// The cue's tick for a moment given in nanoseconds after tick 0: the first
// tick that begins at or after it, less the lead; a moment too close for a
// whole lead, or passed, starts the cycle at once (tick 0).
TEST(RestartedCycle, TheCueCountsFromTheFirstTickAtOrAfterTheMoment) {
  for (const std::int32_t year : {2000, 2027, 9999}) {
    SCOPED_TRACE(year);
    const std::int32_t lead = FramesToNumberEnd(year);
    struct Case {
      std::int64_t ns;
      std::int32_t restartTick;
    };
    for (const Case& c :
         {Case{-5 * kNanosecondsPerSecond, 0}, Case{0, 0}, Case{TickStart(lead - 1), 0}, Case{TickStart(lead), 0},
          Case{TickStart(lead) + 1, 1}, Case{TickStart(lead + 1), 1}, Case{TickStart(lead + 1000) - 1, 1000}}) {
      EXPECT_EQ(NumberCue(year, [&c] { return c.ns; })(), c.restartTick) << c.ns << " ns";
    }
  }
}

TEST(RestartedCycle, AtOnceFromStartUpIsThePlainShowFrameForFrame) {
  const std::vector<std::string> reference = ReferenceFrameHashes();
  RunningShow cued(kDefinedYear);
  cued.run.restartTick = NumberCue(kDefinedYear, [] { return TickStart(10); });  // less than the lead ahead
  TestShow plain;
  plain.Start();
  for (std::int64_t f = 1; f <= 400; ++f) {
    ASSERT_TRUE(cued.RunUntil(f));
    plain.Frame();
    ASSERT_EQ(std::memcmp(cued.show.platform.LastFrame().data(), plain.platform.LastFrame().data(), kFrameBytes), 0)
        << "frame " << f;
  }
  EXPECT_EQ(cued.numberDoneTicks.front(), 57);
}

TEST(RestartedCycle, ARestartTickAlreadyPassedStartsTheCycleInTheNextFrame) {
  RunningShow show(kDefinedYear);
  ASSERT_TRUE(show.RunUntil(100));
  show.run.restartTick = [] { return 40; };  // as a late back end might ask
  ASSERT_TRUE(show.RunUntil(101));
  EXPECT_FALSE(show.run.restartTick);
  EXPECT_EQ(show.show.scene->writerCount, 0);
  EXPECT_EQ(show.show.scene->textPixelCount, 0);
  ASSERT_TRUE(show.RunUntil(101 + 57));
  EXPECT_EQ(show.numberDoneTicks.back(), 100 + 57);
}

// The frame that starts the cycle against the same frame without it: the
// picture, the random sequence, the stars and the comets all as they were.
class RestartFrame : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(RestartFrame, ChangesOnlyTheWritersAndTheText) {
  const std::int64_t frame = GetParam();
  TestShow plain;
  TestShow cued;
  plain.Start();
  cued.Start();
  plain.RunUntil(frame - 1);
  cued.RunUntil(frame - 1);
  const FrameEvents plainEvents = FrameStep(*plain.scene);
  const FrameEvents cuedEvents = FrameStep(*cued.scene, static_cast<std::int32_t>(frame - 1));
  EXPECT_FALSE(plainEvents.restarted);
  EXPECT_TRUE(cuedEvents.restarted);
  const Scene& a = *plain.scene;
  const Scene& b = *cued.scene;
  EXPECT_EQ(std::memcmp(plain.platform.LastFrame().data(), cued.platform.LastFrame().data(), kFrameBytes), 0);
  EXPECT_EQ(a.random.State(), b.random.State());
  EXPECT_EQ(a.random.Draws(), b.random.Draws());
  EXPECT_EQ(a.cometCount, b.cometCount);
  EXPECT_EQ(a.cometTimer, b.cometTimer);
  for (std::int32_t k = 1; k <= a.cometCount; ++k) {
    EXPECT_EQ(a.comets[k].x, b.comets[k].x);
    EXPECT_EQ(a.comets[k].y, b.comets[k].y);
    EXPECT_EQ(a.comets[k].vx, b.comets[k].vx);
    EXPECT_EQ(a.comets[k].vy, b.comets[k].vy);
  }
  for (std::int32_t k = 1; k <= a.starCount; ++k) {
    EXPECT_EQ(a.stars[k].color, b.stars[k].color);
    EXPECT_EQ(a.stars[k].step, b.stars[k].step);
  }
  EXPECT_EQ(b.writerCount, 0);
  EXPECT_EQ(b.textPixelCount, 0);
  EXPECT_FALSE(b.finaleStarted);
  EXPECT_FALSE(b.sparkling);
  EXPECT_EQ(b.launchTimer, static_cast<std::int32_t>(frame - 1));
  for (std::int32_t k = 1; k <= kWriterCount; ++k) {
    EXPECT_FALSE(b.arrived[k] || b.finished[k] || b.departed[k]) << "writer " << k;
  }
}

// Before any writer, while writing, in the finale wait, while sparkling, at the show reset.
INSTANTIATE_TEST_SUITE_P(Phases, RestartFrame, ::testing::Values(5, 40, 150, 200, 235, 1000));

// A back end that follows a wall clock answers anew before every frame: a
// clock set back while the show waits puts the cycle off, one set forward
// brings it on, and the cue is no longer asked once its cycle has begun.
TEST(RestartedCycle, FollowsTheMomentAsTheBackEndsClockMovesIt) {
  struct Moves {
    std::int64_t firstTick;  // the number's tick as the cue first says it
    std::int64_t movedTick;  // ... from frame 50 on
  };
  for (const Moves& m : {Moves{300, 500}, Moves{500, 300}, Moves{300, 120}}) {
    SCOPED_TRACE(::testing::Message() << m.firstTick << " then " << m.movedTick);
    RunningShow show(kDefinedYear);
    std::int64_t asked = 0;
    show.run.restartTick = NumberCue(kDefinedYear, [&] {
      ++asked;
      return TickStart(show.show.framesRun < 50 ? m.firstTick : m.movedTick);
    });
    ASSERT_TRUE(show.RunUntil(m.movedTick + 1));
    ASSERT_FALSE(show.numberDoneTicks.empty());
    EXPECT_EQ(show.numberDoneTicks.back(), m.movedTick);
    EXPECT_EQ(asked, m.movedTick - 57 + 1) << "asked once a frame until the cycle began";
  }
}

struct CyclesCase {
  std::int64_t cycles;
  std::optional<std::int32_t> restartTick;
  std::int64_t lastFrame;
};

void PrintTo(const CyclesCase& c, std::ostream* out) {
  *out << c.cycles << " cycle(s)";
  if (c.restartTick) *out << " from tick " << *c.restartTick;
}

class EndAfterCycles : public ::testing::TestWithParam<CyclesCase> {};

TEST_P(EndAfterCycles, TheShowEndsAfterTheFrameOfTheLastShowReset) {
  const CyclesCase& c = GetParam();
  for (const std::int32_t year : {2000, 2027, 9999}) {
    SCOPED_TRACE(year);
    Scene scene;
    VirtualPlatform platform;
    ShowRun run;
    run.cycles = c.cycles;
    if (c.restartTick) run.restartTick = [tick = *c.restartTick] { return tick; };
    EXPECT_EQ(RunProgram(scene, platform, year, run), kExitOk);
    EXPECT_EQ(platform.FramesPresented(), c.lastFrame);
    EXPECT_EQ(run.cyclesEnded, c.cycles);
    EXPECT_FALSE(platform.InGraphicsMode());
    EXPECT_EQ(platform.GraphicsModeExits(), 1);
    // The last frame is a show reset's: the text as drawn, the scene emptied after it.
    EXPECT_EQ(scene.textPixelCount, 0);
    EXPECT_EQ(scene.writerCount, 0);
  }
}

// The show reset of cycle n is frame 1 + 234 n; a cycle begun in frame R
// resets in frame R + 234, and the cycles before it do not count.
INSTANTIATE_TEST_SUITE_P(Cycles, EndAfterCycles,
                         ::testing::Values(CyclesCase{1, std::nullopt, 235}, CyclesCase{2, std::nullopt, 469},
                                           CyclesCase{5, std::nullopt, 1171}, CyclesCase{1, 0, 235},
                                           CyclesCase{1, 999, 1000 + 234}, CyclesCase{2, 300, 301 + 468},
                                           CyclesCase{1, 234, 235 + 234}));

TEST(EndAfterCycles, AKeyStillEndsTheShowBefore) {
  Scene scene;
  VirtualPlatform platform;
  platform.PressKeyAfterFrames(100);
  ShowRun run;
  run.cycles = 1;
  EXPECT_EQ(RunProgram(scene, platform, kDefinedYear, run), kExitOk);
  EXPECT_EQ(platform.FramesPresented(), 100);
  EXPECT_EQ(platform.KeysWaiting(), 0);
}

}  // namespace
}  // namespace newyear::testing
