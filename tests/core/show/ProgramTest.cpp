// The program from start to end on the virtual machine: keys, the frame
// block failure, the closing wait of a frame, and a machine too slow for the clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "TimelineRecorder.h"
#include "core/show/FrameSequencer.h"
#include "core/show/Program.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

class KeyAlreadyWaiting : public ::testing::TestWithParam<int> {};

// The keys are queued before RunProgram starts, so the loop meets one before frame 1. Start-up
// still completes and graphics mode is entered and left once, but nothing is presented and no
// retrace wait happens.
TEST_P(KeyAlreadyWaiting, StartUpRunsInFullNoFrameRunsAndEveryKeyIsRead) {
  const int keys = GetParam();
  Scene scene;
  VirtualPlatform platform;
  platform.QueueKeys(keys);
  ShowRun run;
  EXPECT_EQ(RunProgram(scene, platform, kDefinedYear, run), 0);
  // The 200 stars take five draws each, plus 85 redraws for steps that came out zero: 1000 + 85 =
  // 1085. A frame would add draws of its own, so this count also shows that none ran.
  EXPECT_EQ(scene.random.Draws(), 1085U);
  EXPECT_EQ(scene.starCount, 200);
  EXPECT_EQ(scene.penPathCount, 91);
  EXPECT_EQ(platform.PaletteWriteOrder().size(), 64U);
  EXPECT_EQ(platform.FramesPresented(), 0);
  EXPECT_EQ(platform.RetraceWaits(), 0);
  // Ending the show drains the whole queue, not just the key that stopped it: with 5 queued, 5 are
  // read and none is left over.
  EXPECT_EQ(platform.KeysRead(), keys);
  EXPECT_EQ(platform.KeysWaiting(), 0);
  EXPECT_TRUE(platform.FrameBlockAllocated());
  EXPECT_EQ(platform.GraphicsModeEntries(), 1);
  EXPECT_EQ(platform.GraphicsModeExits(), 1);
  EXPECT_FALSE(platform.InGraphicsMode());
  EXPECT_TRUE(platform.ConsoleLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyAlreadyWaiting, ::testing::Values(1, 2, 5));

struct KeyDuringFrame {
  std::int64_t frame;
  int keys;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct; otherwise a failure would print the parameter as raw bytes.
void PrintTo(const KeyDuringFrame& c, std::ostream* out) { *out << "frame " << c.frame << ", " << c.keys << " key(s)"; }

class KeyPressedDuringAFrame : public ::testing::TestWithParam<KeyDuringFrame> {};

// A key pressed after frame N is noticed only at the start of the next pass. Frame N therefore
// still gets its closing wait and frame N + 1 never runs.
TEST_P(KeyPressedDuringAFrame, ShowEndsAfterThatFrameAndItsWait) {
  const KeyDuringFrame& c = GetParam();
  Scene scene;
  VirtualPlatform platform;
  platform.PressKeyAfterFrames(c.frame, c.keys);
  ShowRun run;
  EXPECT_EQ(RunProgram(scene, platform, kDefinedYear, run), 0);
  EXPECT_EQ(platform.FramesPresented(), c.frame);
  EXPECT_EQ(platform.RetraceWaits(), c.frame);
  // The closing wait of the last frame ran: frame N began in tick N - 1.
  EXPECT_EQ(platform.TickCount(), c.frame);
  EXPECT_EQ(scene.frameStart, c.frame - 1);
  EXPECT_EQ(platform.KeysRead(), c.keys);
  EXPECT_EQ(platform.KeysWaiting(), 0);
  EXPECT_EQ(platform.GraphicsModeExits(), 1);
  EXPECT_FALSE(platform.InGraphicsMode());
}

// Frame 235 is the one that resets the show after the first cycle, and frame 300 lies in the
// second, so the key is also tried at and beyond the restart.
INSTANTIATE_TEST_SUITE_P(Frames, KeyPressedDuringAFrame,
                         ::testing::Values(KeyDuringFrame{1, 1}, KeyDuringFrame{2, 1}, KeyDuringFrame{18, 2},
                                           KeyDuringFrame{235, 1}, KeyDuringFrame{300, 3}),
                         [](const ::testing::TestParamInfo<KeyDuringFrame>& p) {
                           // Suffixes must be unique and hold only letters, digits and
                           // underscores, hence no separators: {18, 2} becomes Frame18Keys2.
                           return "Frame" + std::to_string(p.param.frame) + "Keys" + std::to_string(p.param.keys);
                         });

// The line of Program.cpp that asks the platform for the frame block.
int FrameBlockRequestLine() {
  // The source is read when the test runs, so the tree must be present and match the built
  // program. A file that cannot be opened yields no lines and ends in the failure after the loop.
  std::ifstream source(NEWYEAR_SOURCE_DIR "/core/show/Program.cpp");
  std::string text;
  int found = 0;
  for (int number = 1; std::getline(source, text); ++number) {
    // This is a plain text search, so the same words in a comment of Program.cpp would count as a
    // request too.
    if (text.find("AllocateFrameBlock(") == std::string::npos) continue;
    EXPECT_EQ(found, 0) << "the frame block is requested on two lines";
    found = number;
  }
  EXPECT_NE(found, 0) << "no frame block request in Program.cpp";
  return found;
}

// Here the test plays the host: MainLoopPass returns true after running a frame, and the caller
// owns the wait between frames. On a key it returns false, having already emptied the queue and
// left graphics mode.
TEST(MainLoopPass, RunsOneFrameWithoutItsClosingWaitUntilAKeyWaits) {
  TestShow show;
  show.Start();
  ShowRun run;
  for (std::int32_t f = 1; f <= 3; ++f) {
    ASSERT_TRUE(MainLoopPass(*show.scene, run));
    EXPECT_EQ(show.platform.FramesPresented(), f);
    EXPECT_EQ(show.scene->frameStart, f - 1);
    EXPECT_EQ(show.platform.TickCount(), f - 1) << "the pass returns without waiting for the next tick";
    // Without this the clock would stand still between passes, and the next frame would not start
    // one tick later as expected above.
    show.platform.IdleUntilTick(f);  // the host's own wait
  }
  show.platform.QueueKeys(2);
  EXPECT_FALSE(MainLoopPass(*show.scene, run));
  EXPECT_EQ(show.platform.FramesPresented(), 3) << "no frame after the key";
  EXPECT_EQ(show.platform.KeysRead(), 2);
  EXPECT_EQ(show.platform.KeysWaiting(), 0);
  EXPECT_EQ(show.platform.GraphicsModeExits(), 1);
  EXPECT_FALSE(show.platform.InGraphicsMode());
}

TEST(Program, FrameBlockFailureEndsWithRuntimeError203BeforeGraphicsMode) {
  Scene scene;
  VirtualPlatform platform;
  platform.FailFrameAllocation();
  // The waiting key gives the last check its force: zero keys read would prove nothing if none
  // were there to read.
  platform.QueueKeys(1);
  ShowRun run;
  EXPECT_EQ(RunProgram(scene, platform, kDefinedYear, run), 203);
  ASSERT_EQ(platform.ConsoleLines().size(), 1U);
  const std::string& line = platform.ConsoleLines()[0];
  // The expected line number is looked up in the source, so edits that shift the request up or
  // down do not break this test.
  EXPECT_EQ(line, "Runtime error 203 at Program.cpp:" + std::to_string(FrameBlockRequestLine()) + ".");
  EXPECT_EQ(platform.GraphicsModeEntries(), 0);
  EXPECT_EQ(platform.GraphicsModeExits(), 0);
  EXPECT_TRUE(platform.PaletteWriteOrder().empty());
  EXPECT_EQ(platform.FramesPresented(), 0);
  EXPECT_EQ(scene.random.Draws(), 0U);
  // Nothing reads the keyboard on the way out.
  EXPECT_EQ(platform.KeysRead(), 0);
}

TEST(Program, FrameLiesInsideItsBlockAtASixteenByteBoundary) {
  TestShow show;
  show.Start();
  const auto address = reinterpret_cast<std::uintptr_t>(show.scene->backBuffer);
  EXPECT_EQ(address % 16, 0U);
  EXPECT_EQ(show.platform.FrameBlockBytes(), 64100U) << "one block of 64,100 bytes";
}

// The expected wait is n + 1 - frameStartBehind, but not below zero: 3 + 1 - 2 = 2 ticks for the
// partly elapsed wait, and 0 for 4 behind with n = 3.
struct WaitCase {
  const char* name;
  std::int32_t frameStartBehind;  // how many ticks before now frameStart was taken
  std::int32_t n;
  std::int32_t ticksWaited;
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class WaitTicksSinceOnTheVirtualClock : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitTicksSinceOnTheVirtualClock, ReturnsOnceMoreThanNTicksHavePassed) {
  const WaitCase& c = GetParam();
  TestShow show;
  show.Start();
  // Starting from 5 leaves room to move frameStart back by up to 4 ticks without going below zero.
  show.RunUntil(5);  // the clock now reads 5
  const std::int32_t now = show.platform.TickCount();
  ASSERT_EQ(now, 5);
  show.scene->frameStart = now - c.frameStartBehind;
  WaitTicksSince(*show.scene, c.n);
  EXPECT_EQ(show.platform.TickCount() - now, c.ticksWaited);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitTicksSinceOnTheVirtualClock,
    ::testing::Values(WaitCase{"SameTickWaitsForTheNext", 0, 0, 1}, WaitCase{"OneTickLaterReturnsAtOnce", 1, 0, 0},
                      WaitCase{"TwoTicksLaterReturnsAtOnce", 2, 0, 0}, WaitCase{"LongerWaitFromTheSameTick", 0, 3, 4},
                      WaitCase{"LongerWaitPartlyOver", 2, 3, 2}, WaitCase{"LongerWaitJustOver", 4, 3, 0}),
    [](const ::testing::TestParamInfo<WaitCase>& p) { return std::string(p.param.name); });

class SlowMachine : public ::testing::TestWithParam<std::int32_t> {};

// The first frame-start tick after `tick` + 10, when frames start every `cost` ticks.
std::int32_t NextLaunchTick(std::int32_t tick, std::int32_t cost) {
  // Counting from 0 in steps of `cost` keeps t on ticks where a frame begins. From tick 0 the
  // result is 11, 12 and 12 for costs 1, 2 and 3. The cost must be positive or the loop does not
  // end.
  std::int32_t t = 0;
  while (t - tick <= 10) t += cost;
  return t;
}

// Launches and the sparkle are timed in ticks, while flight, writing and departure advance by
// frame. A higher cost thus changes the launch frames but leaves the per-frame counts below alone.
TEST_P(SlowMachine, LaunchesKeepTheirTicksWhileFlightAndWritingAdvancePerFrame) {
  const std::int32_t cost = GetParam();
  TestShow show;
  show.platform.SetFrameCost(cost);
  show.Start();
  TimelineRecorder recorder(show);
  recorder.RunUntil(200);
  // Frame f begins in tick cost * (f - 1).
  for (std::int64_t f = 1; f <= 200; ++f) {
    ASSERT_EQ(recorder.Facts()[static_cast<std::size_t>(f)].frameStart, cost * (f - 1)) << "frame " << f;
  }
  const CycleFrames& cycle = recorder.Cycles()[0];
  // Per frame, as at full speed: flight steps, writing frames and departure frames.
  const std::int64_t flightFrames[8] = {0, 11, 4, 8, 4, 6, 7, 3};
  // Entry 0 is padding in these tables, so that writer k is found at index k.
  const std::int64_t writingFrames[8] = {0, 13, 13, 13, 10, 7, 29, 30};
  const std::int64_t departureFrames[8] = {0, 9, 11, 14, 15, 33, 16, 19};
  std::int32_t previousLaunch = 0;
  for (std::size_t k = 1; k <= 7; ++k) {
    const WriterFrames& w = cycle.writers[k];
    const std::int32_t launchTick = NextLaunchTick(previousLaunch, cost);
    EXPECT_EQ(cycle.launchTicks[k], launchTick) << "writer " << k;
    // This inverts tick = cost * (f - 1); the division is exact because launch ticks are multiples
    // of the cost. At cost 3, tick 12 is frame 5.
    EXPECT_EQ(w.launch, launchTick / cost + 1) << "writer " << k;
    // Launch and arrival frames both count as flight steps, hence the + 1: frames 7 to 17 make 11.
    EXPECT_EQ(w.arrival - w.launch + 1, flightFrames[k]) << "writer " << k;
    EXPECT_EQ(w.endOfWriting - w.arrival, writingFrames[k]) << "writer " << k;
    EXPECT_EQ(w.departure - w.endOfWriting, departureFrames[k]) << "writer " << k;
    // Each wait counts from the actual previous launch, so rounding up to a frame start
    // accumulates: at cost 3 the launches fall in ticks 12, 24, 36, not near 11, 22, 33.
    previousLaunch = launchTick;
  }
  // The finale begins with writer 7's departure; the sparkle more than 60 ticks later.
  EXPECT_EQ(cycle.finale, cycle.writers[7].departure);
  const std::int32_t finaleTick = static_cast<std::int32_t>(cost * (cycle.finale - 1));
  std::int32_t sparkleTick = finaleTick;
  while (sparkleTick - finaleTick <= 60) sparkleTick += cost;
  EXPECT_EQ(cycle.sparkle, sparkleTick / cost + 1);
}

INSTANTIATE_TEST_SUITE_P(FrameCosts, SlowMachine, ::testing::Values(1, 2, 3));

// The parameterised tests register under the prefix FrameCosts/, so this plain TEST can share the
// name SlowMachine without mixing fixtures in one suite.
TEST(SlowMachine, TwoTicksPerFrameLaunchesWriterTwoSixFramesAfterWriterOne) {
  TestShow show;
  show.platform.SetFrameCost(2);
  show.Start();
  TimelineRecorder recorder(show);
  recorder.RunUntil(60);
  const CycleFrames& cycle = recorder.Cycles()[0];
  // Writer 1: the first even tick after 10 is 12, frame 7; writer 2 twelve ticks later.
  EXPECT_EQ(cycle.writers[1].launch, 7);
  // Tick 22 is exactly 10 after writer 1's launch, which is not yet more than 10, so writer 2 goes
  // in tick 24: 24 / 2 + 1 = 13.
  EXPECT_EQ(cycle.writers[2].launch, 13);
  EXPECT_EQ(cycle.launchTicks[2] - cycle.launchTicks[1], 12);
  // Writer 1 still flies 11 frames, now 22 ticks.
  EXPECT_EQ(cycle.writers[1].arrival, 17);
}

}  // namespace
}  // namespace newyear::testing
