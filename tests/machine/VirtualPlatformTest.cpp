// The deterministic machine: its clock, keys, palette, frame capture and frame
// block, on their own and under the show.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/VirtualPlatform.h"
#include "support/Sha256.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

TEST(VirtualClock, MovesOnlyForwardAndOnlyWhenAsked) {
  VirtualPlatform p;
  EXPECT_EQ(p.TickCount(), 0);
  EXPECT_EQ(p.TickCount(), 0) << "reading does not move it";
  p.IdleUntilTick(5);
  EXPECT_EQ(p.TickCount(), 5);
  p.IdleUntilTick(3);
  EXPECT_EQ(p.TickCount(), 5) << "never back";
  // Waiting for the tick already reached returns at once; a wait that always took at least one
  // tick would give 6 here.
  p.IdleUntilTick(5);
  EXPECT_EQ(p.TickCount(), 5);
  p.IdleUntilTick(6);
  EXPECT_EQ(p.TickCount(), 6);
}

TEST(VirtualClock, FrameCostAdvancesTheClockWhenAFrameIsShown) {
  struct Case {
    std::int32_t cost;
    std::int32_t ticksPerPresent;  // a frame that keeps up leaves the clock to the closing wait
  };
  // A cost of 1 fits within the frame's own tick and adds nothing at the present. From 2 up the
  // whole cost is charged each time: 7 gives 7 after one frame and 14 after two.
  const Case cases[] = {{1, 0}, {2, 2}, {3, 3}, {7, 7}};
  const std::vector<std::uint8_t> frame(kFrameBytes, 0);
  for (const Case& c : cases) {
    VirtualPlatform p;
    p.SetFrameCost(c.cost);
    p.PresentFrame(frame.data());
    EXPECT_EQ(p.TickCount(), c.ticksPerPresent) << "cost " << c.cost;
    p.PresentFrame(frame.data());
    EXPECT_EQ(p.TickCount(), 2 * c.ticksPerPresent) << "cost " << c.cost;
  }
}

TEST(VirtualClock, StartUpInTickZeroAndFrameFInTickFMinusOne) {
  TestShow show;
  show.Start();
  EXPECT_EQ(show.platform.TickCount(), 0);
  for (std::int64_t f = 1; f <= 50; ++f) {
    show.Frame();
    // Frame 1 starts in tick 0 and its closing wait leaves the clock at 1, where frame 2 starts;
    // frame 50 therefore starts in tick 49.
    ASSERT_EQ(show.scene->frameStart, f - 1);
    ASSERT_EQ(show.platform.TickCount(), f) << "the closing wait moved to the next tick";
  }
}

TEST(VirtualKeys, QueuedAndTimedKeyPresses) {
  VirtualPlatform p;
  EXPECT_FALSE(p.KeyWaiting());
  p.ReadKey();
  EXPECT_EQ(p.KeysRead(), 0) << "reading with no key waiting reads nothing";
  p.QueueKeys(2);
  EXPECT_TRUE(p.KeyWaiting());
  // Each read takes one key, so the second of the two queued presses is still waiting after this.
  p.ReadKey();
  EXPECT_TRUE(p.KeyWaiting());
  p.ReadKey();
  EXPECT_FALSE(p.KeyWaiting());
  EXPECT_EQ(p.KeysRead(), 2);

  const std::vector<std::uint8_t> frame(kFrameBytes, 0);
  // Three presses are due once two frames have been presented. The queue was emptied above, so the
  // counts below come from this call alone.
  p.PressKeyAfterFrames(2, 3);
  EXPECT_FALSE(p.KeyWaiting());
  p.PresentFrame(frame.data());
  EXPECT_FALSE(p.KeyWaiting()) << "not after one frame";
  p.PresentFrame(frame.data());
  EXPECT_EQ(p.KeysWaiting(), 3) << "during the second frame";
  p.PresentFrame(frame.data());
  EXPECT_EQ(p.KeysWaiting(), 3) << "only once";

  VirtualPlatform late;
  late.PresentFrame(frame.data());
  // The threshold is compared with the total number of frames presented, not with those that
  // follow the call: one has been shown already, so the press is immediate.
  late.PressKeyAfterFrames(1);
  EXPECT_TRUE(late.KeyWaiting()) << "a frame count already reached presses at once";
}

TEST(VirtualDisplay, ModeSwitchesAndPalette) {
  VirtualPlatform p;
  EXPECT_FALSE(p.InGraphicsMode());
  p.EnterGraphicsMode();
  EXPECT_TRUE(p.InGraphicsMode());
  p.SetPaletteEntry(100, 1, 2, 3);
  p.SetPaletteEntry(7, 63, 0, 63);
  EXPECT_EQ(p.PaletteState()[100], (PaletteLevels{1, 2, 3}));
  EXPECT_EQ(p.PaletteState()[7], (PaletteLevels{63, 0, 63}));
  // Writes are logged in the order they were made, not by index.
  EXPECT_EQ(p.PaletteWriteOrder(), (std::vector<std::uint8_t>{100, 7}));
  // Entering the mode again loads the default palette: entry 0 and all others black here.
  p.EnterGraphicsMode();
  EXPECT_EQ(p.PaletteState()[100], PaletteLevels{});
  // The second entry counts although graphics mode was already on.
  EXPECT_EQ(p.GraphicsModeEntries(), 2);
  p.LeaveGraphicsMode();
  EXPECT_FALSE(p.InGraphicsMode());
  EXPECT_EQ(p.GraphicsModeExits(), 1);
}

TEST(VirtualDisplay, PresentedFramesAreCapturedInOrder) {
  VirtualPlatform p;
  p.KeepLastFrame();
  std::vector<std::int64_t> numbers;
  std::vector<std::uint8_t> firstBytes;
  // The sink copies out just the byte it needs, because the same buffer is redrawn for every
  // frame. Numbering starts at 1.
  p.SetFrameSink([&](const std::uint8_t* frame, std::int64_t number) {
    numbers.push_back(number);
    firstBytes.push_back(frame[0]);
  });
  std::vector<std::uint8_t> frame(kFrameBytes, 0);
  for (std::uint8_t k = 1; k <= 4; ++k) {
    frame[0] = k;
    // Changing the last byte as well makes the comparison below notice a copy that stops short or
    // is left over from the previous frame.
    frame[kFrameBytes - 1] = static_cast<std::uint8_t>(k * 2);
    p.PresentFrame(frame.data());
    EXPECT_EQ(p.LastFrame(), frame);
  }
  EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(firstBytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(p.FramesPresented(), 4);
  p.WaitRetrace();
  EXPECT_EQ(p.RetraceWaits(), 1);
}

TEST(VirtualDisplay, KeepsNoCopyUnlessAsked) {
  VirtualPlatform p;
  int seen = 0;
  p.SetFrameSink([&](const std::uint8_t* frame, std::int64_t) { seen += frame[0]; });
  std::vector<std::uint8_t> frame(kFrameBytes, 3);
  p.PresentFrame(frame.data());
  EXPECT_EQ(seen, 3) << "the sink sees the frame itself";
  EXPECT_TRUE(p.LastFrame().empty());
  // Keeping starts with the next present; the frame already shown is not recovered.
  p.KeepLastFrame();
  p.PresentFrame(frame.data());
  frame[0] = 9;  // drawing on after the present leaves the kept copy as presented
  // Compared with a fresh buffer of threes, since the drawn frame now begins with 9 and would
  // match only if the platform had kept a pointer to it.
  EXPECT_EQ(p.LastFrame(), std::vector<std::uint8_t>(kFrameBytes, 3));
}

TEST(VirtualMemory, FrameBlockAndItsFailure) {
  VirtualPlatform p;
  EXPECT_FALSE(p.FrameBlockAllocated());
  std::uint8_t* block = p.AllocateFrameBlock(kFrameBlockBytes);
  // A fatal check, because the loop below reads through the pointer.
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(p.FrameBlockAllocated());
  // Not handed out zeroed: a show that forgot to clear would show it.
  int nonZero = 0;
  for (std::size_t k = 0; k < kFrameBlockBytes; ++k) nonZero += block[k] != 0 ? 1 : 0;
  EXPECT_EQ(nonZero, static_cast<int>(kFrameBlockBytes));
  // Sizes on either side of the show's own, one byte and one byte too many, would expose a block
  // of fixed size. Each gets a new platform, so no earlier allocation takes part.
  for (const std::size_t bytes : {std::size_t{1}, kFrameBlockBytes + 1}) {
    VirtualPlatform other;
    ASSERT_NE(other.AllocateFrameBlock(bytes), nullptr);
    EXPECT_EQ(other.FrameBlockBytes(), bytes) << "the block is as large as asked";
  }

  VirtualPlatform failing;
  // Set before the request, so the very first allocation returns null. Console output must still
  // be recorded afterwards.
  failing.FailFrameAllocation();
  EXPECT_EQ(failing.AllocateFrameBlock(kFrameBlockBytes), nullptr);
  failing.WriteConsoleLine("one line");
  EXPECT_EQ(failing.ConsoleLines(), (std::vector<std::string>{"one line"}));
}

TEST(VirtualMachine, TwoRunsGiveTheSameFrames) {
  std::vector<std::string> first, second;
  // Each pass builds a new TestShow, so clock, palette and frame memory start afresh and the two
  // lists can agree only if the show repeats itself.
  for (std::vector<std::string>* hashes : {&first, &second}) {
    TestShow show;
    // Installed before Start so that no frame is missed. Keeping a digest for each frame, not its
    // bytes, keeps the lists small.
    show.platform.SetFrameSink(
        [hashes](const std::uint8_t* frame, std::int64_t) { hashes->push_back(Sha256Hex(frame, kFrameBytes)); });
    show.Start();
    show.RunUntil(120);
  }
  // Without the count, two runs that presented nothing would compare equal and pass.
  ASSERT_EQ(first.size(), 120U);
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace newyear::testing
