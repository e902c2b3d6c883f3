// The show driven by animation callbacks: the same frames as the virtual
// machine, one per tick, the key test before each frame, the end of the show,
// a show started again, and the return after a hidden page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

#include "core/scene/Palette.h"
#include "backends/web/RgbaPalette.h"
#include "backends/web/WebPacing.h"
#include "backends/web/WebRecording.h"
#include "backends/web/WebShow.h"
#include "core/show/FrameSequencer.h"
#include "core/show/NumberTiming.h"
#include "core/show/Program.h"
#include "machine/Ticks.h"
#include "support/TestShow.h"

namespace newyear {
namespace {

constexpr double kDisplayFrameMs = 1000.0 / 60.0;

// Records what the page would show.
class FakeScreen final : public WebScreen {
 public:
  void Clear() override { ++clears; }
  void Present(const std::uint8_t* rgba) override {
    ++presents;
    last.assign(rgba, rgba + kRgbaFrameBytes);
  }
  void ShowEnded() override { ++endings; }
  void ConsoleLine(std::string_view line) override { console.emplace_back(line); }

  int clears = 0;
  int presents = 0;
  int endings = 0;
  std::vector<std::uint8_t> last;
  std::vector<std::string> console;
};

// The virtual machine's frames as the page's colours.
class ExpectedFrames {
 public:
  explicit ExpectedFrames(std::int32_t year = kDefinedYear) {
    show_.Start(year);
    for (int index = 0; index < 256; ++index) {
      const PaletteLevels levels = ShowPaletteEntry(static_cast<std::uint8_t>(index));
      palette_.Set(static_cast<std::uint8_t>(index), levels.red, levels.green, levels.blue);
    }
  }
  // The next frame of the show, in RGBA.
  const std::vector<std::uint8_t>& Next() {
    if (!MainLoopPass(*show_.scene, run)) throw std::runtime_error("the expected show ended");
    WaitTicksSince(*show_.scene, 0);
    rgba_.resize(kRgbaFrameBytes);
    palette_.Convert(show_.platform.LastFrame().data(), rgba_.data());
    return rgba_;
  }

  ShowRun run;  // what the expected show is asked besides

 private:
  testing::TestShow show_;
  RgbaPalette palette_;
  std::vector<std::uint8_t> rgba_;
};

struct Page {
  FakeScreen screen;
  WebShow show{screen};
  static constexpr double kOrigin = 40000.0;  // the page's clock at the first callback
  double now = kOrigin;

  // The tick in which the next callback falls.
  std::int32_t NextTick() const { return WebPacing::TickAt(now - kOrigin); }

  // Animation callbacks at 60 Hz until `frames` frames have run; returns false
  // if the show stopped first.
  bool RunUntilFrame(std::int64_t frames) {
    while (show.FramesRun() < frames) {
      if (!Callback()) return false;
    }
    return true;
  }
  bool Callback() {
    const bool more = show.AnimationFrame(now);
    now += kDisplayFrameMs;
    return more;
  }
};

TEST(WebShow, ShowsTheVirtualMachinesFramesOnePerTick) {
  Page page;
  ASSERT_TRUE(page.show.Start());
  EXPECT_EQ(page.screen.clears, 1) << "graphics mode starts with a black canvas";
  ExpectedFrames expected;
  int callbacks = 0;
  while (page.show.FramesRun() < 300) {
    const int before = page.screen.presents;
    ASSERT_TRUE(page.Callback());
    ++callbacks;
    ASSERT_LE(page.screen.presents - before, 1) << "more than one frame in one callback";
    if (page.screen.presents == before) continue;
    ASSERT_EQ(page.screen.presents, page.show.FramesRun());
    ASSERT_TRUE(page.screen.last == expected.Next()) << "frame " << page.show.FramesRun() << " differs";
  }
  // Frame 300 begins in tick 299.
  EXPECT_EQ(WebPacing::TickAt(page.now - kDisplayFrameMs - Page::kOrigin), 299);
  EXPECT_GT(callbacks, 3 * 300) << "a 60 Hz display calls back three or four times a tick";
  EXPECT_EQ(page.screen.endings, 0);
  EXPECT_TRUE(page.screen.console.empty());
}

// ?at=: the page asks for the number at a moment of its clock; the show
// starts the cycle in the tick that puts the number's last point in the first
// tick at or after it, as the virtual machine does with that restart tick.
struct NumberMoment {
  double aheadMs;
  std::int64_t numberTick;  // the first tick beginning at or after it: tick k begins at k * 65536 / 1193182 s
};

class WebShowNumberAt : public ::testing::TestWithParam<NumberMoment> {};

TEST_P(WebShowNumberAt, StartsTheCycleAsTheVirtualMachineDoesForThatTick) {
  const double aheadMs = GetParam().aheadMs;
  const std::int64_t numberTick = GetParam().numberTick;
  Page page;
  page.show.NumberAt(Page::kOrigin + aheadMs);
  ASSERT_TRUE(page.show.Start());
  ExpectedFrames expected;
  expected.run.restartTick = NumberCue(kDefinedYear, [numberTick] { return TickStart(numberTick); });
  while (page.show.FramesRun() < numberTick + 60) {
    const int before = page.screen.presents;
    ASSERT_TRUE(page.Callback());
    if (page.screen.presents == before) continue;
    ASSERT_TRUE(page.screen.last == expected.Next()) << "frame " << page.show.FramesRun() << " differs";
  }
}

// Midway through a cycle, just on a tick's start, and less than the number's time ahead.
INSTANTIATE_TEST_SUITE_P(Moments, WebShowNumberAt,
                         ::testing::Values(NumberMoment{20000.0, 365},  // 364.13 ticks
                                           NumberMoment{1000.0 * 65536 / 1193182 * 400, 400},
                                           NumberMoment{1500.0, 28}));  // 27.31 ticks

TEST(WebShowNumberAt, ACycleStartedLaterDiffersFromThePlainShow) {
  Page page;
  page.show.NumberAt(Page::kOrigin + 8000.0);  // tick 146: the cycle starts in tick 89
  ASSERT_TRUE(page.show.Start());
  ExpectedFrames plain;
  bool differs = false;
  while (page.show.FramesRun() < 150) {
    const int before = page.screen.presents;
    ASSERT_TRUE(page.Callback());
    if (page.screen.presents == before) continue;
    const bool same = page.screen.last == plain.Next();
    if (page.show.FramesRun() <= 90) {
      ASSERT_TRUE(same) << "frame " << page.show.FramesRun();
    }
    differs = differs || !same;
  }
  EXPECT_TRUE(differs);
}

struct KeyCase {
  std::string name;
  int presses;  // key presses for the show after frame 5 (the page has already left out lone modifiers)
  bool ends;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class WebShowKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WebShowKeys, AKeyPressEndsTheShowBeforeTheNextFrame) {
  const KeyCase& c = GetParam();
  Page page;
  ASSERT_TRUE(page.show.Start());
  ASSERT_TRUE(page.RunUntilFrame(5));
  for (int k = 0; k < c.presses; ++k) page.show.KeyPress();
  // Keys are tested before each frame, so the rest of tick 4 runs nothing either way.
  const int presented = page.screen.presents;
  bool running = true;
  for (int k = 0; k < 40 && running; ++k) running = page.Callback();
  if (!c.ends) {
    EXPECT_TRUE(running);
    EXPECT_GT(page.show.FramesRun(), 5);
    EXPECT_EQ(page.screen.endings, 0);
    return;
  }
  EXPECT_FALSE(running);
  EXPECT_TRUE(page.show.Ended());
  EXPECT_EQ(page.show.FramesRun(), 5) << "no frame after the key";
  EXPECT_EQ(page.screen.presents, presented);
  EXPECT_EQ(page.screen.endings, 1) << "the canvas goes black and the end line shows, once";
  // The loop has stopped: later callbacks and keys do nothing.
  page.show.KeyPress();
  for (int k = 0; k < 10; ++k) EXPECT_FALSE(page.Callback());
  EXPECT_EQ(page.screen.presents, presented);
  EXPECT_EQ(page.screen.endings, 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, WebShowKeys,
                         ::testing::Values(KeyCase{"NoKey", 0, false}, KeyCase{"OneKey", 1, true},
                                           KeyCase{"SeveralKeys", 3, true}),
                         [](const auto& testCase) { return testCase.param.name; });

TEST(WebShow, AKeyInTheMiddleOfATickEndsTheShowWhenTheNextFrameWouldBegin) {
  Page page;
  ASSERT_TRUE(page.show.Start());
  ASSERT_TRUE(page.RunUntilFrame(3));  // frame 3 began in tick 2
  page.show.KeyPress();
  // The closing wait of frame 3 lasts until tick 3; the show ends there.
  while (page.NextTick() < 3) {
    ASSERT_TRUE(page.Callback());
    EXPECT_FALSE(page.show.Ended());
  }
  EXPECT_FALSE(page.Callback());
  EXPECT_TRUE(page.show.Ended());
  EXPECT_EQ(page.show.FramesRun(), 3);
}

TEST(WebShow, AKeyWaitingAtStartEndsTheShowBeforeAnyFrame) {
  Page page;
  page.show.KeyPress();
  ASSERT_TRUE(page.show.Start());
  EXPECT_EQ(page.screen.clears, 1);
  EXPECT_FALSE(page.Callback());
  EXPECT_EQ(page.show.FramesRun(), 0);
  EXPECT_EQ(page.screen.presents, 0);
  EXPECT_EQ(page.screen.endings, 1);
}

// "Show again" on the page is a new WebShow on the same canvas: the program
// run again, whose frames are again the virtual machine's from frame 1.
TEST(WebShow, AShowStartedAfterAnotherShowsTheSameFramesFromFrameOne) {
  FakeScreen screen;
  double now = 1000.0;
  {
    WebShow first(screen);
    ASSERT_TRUE(first.Start());
    while (first.FramesRun() < 250) {
      ASSERT_TRUE(first.AnimationFrame(now));
      now += kDisplayFrameMs;
    }
    first.KeyPress();
    while (first.AnimationFrame(now)) now += kDisplayFrameMs;
  }
  ASSERT_EQ(screen.endings, 1);
  WebShow again(screen);
  ASSERT_TRUE(again.Start());
  EXPECT_EQ(screen.clears, 2) << "the canvas goes black again at start-up";
  ExpectedFrames expected;
  while (again.FramesRun() < 250) {
    const int before = screen.presents;
    ASSERT_TRUE(again.AnimationFrame(now));
    now += kDisplayFrameMs;
    if (screen.presents == before) continue;
    ASSERT_TRUE(screen.last == expected.Next()) << "frame " << again.FramesRun() << " differs";
  }
  EXPECT_EQ(screen.endings, 1);
}

TEST(WebShow, AHiddenPageResumesWithOneFrame) {
  Page page;
  ASSERT_TRUE(page.show.Start());
  ASSERT_TRUE(page.RunUntilFrame(20));
  page.now += 30000.0;  // no callbacks while the tab was hidden
  ASSERT_TRUE(page.Callback());
  EXPECT_EQ(page.show.FramesRun(), 21);
  const std::int32_t resumed = WebPacing::TickAt(page.now - kDisplayFrameMs - Page::kOrigin);
  EXPECT_GT(resumed, 500);
  // The next frame waits for the next tick, however far behind the show is.
  while (page.NextTick() == resumed) {
    ASSERT_TRUE(page.Callback());
    EXPECT_EQ(page.show.FramesRun(), 21);
  }
  ASSERT_TRUE(page.Callback());
  EXPECT_EQ(page.show.FramesRun(), 22);
}

// A video's frames: one show cycle, the virtual machine's frames from frame 1,
// then nothing more; a show running on the canvas meanwhile is not disturbed.
class WebRecordingYears : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(WebRecordingYears, GivesOneShowCycleOfTheVirtualMachinesFrames) {
  Page page;
  ASSERT_TRUE(page.show.Start());
  ASSERT_TRUE(page.RunUntilFrame(10));
  WebRecording recording(GetParam());
  ASSERT_TRUE(recording.Started());
  ExpectedFrames expected(GetParam());
  for (std::int64_t frame = 1; frame <= kShowCycleLastFrame; ++frame) {
    const std::uint8_t* rgba = recording.NextFrame();
    ASSERT_NE(rgba, nullptr) << "frame " << frame;
    ASSERT_TRUE(std::equal(rgba, rgba + kRgbaFrameBytes, expected.Next().begin())) << "frame " << frame << " differs";
    ASSERT_EQ(recording.FramesDone(), frame);
  }
  EXPECT_EQ(recording.NextFrame(), nullptr);
  EXPECT_EQ(recording.FramesDone(), kShowCycleLastFrame);
  // The canvas's show carries on with its own frames.
  ExpectedFrames canvas;
  for (int frame = 1; frame <= 10; ++frame) canvas.Next();
  const int before = page.screen.presents;
  ASSERT_TRUE(page.RunUntilFrame(11));
  EXPECT_EQ(page.screen.presents, before + 1);
  EXPECT_TRUE(page.screen.last == canvas.Next());
  EXPECT_TRUE(page.screen.console.empty());
}

INSTANTIATE_TEST_SUITE_P(Years, WebRecordingYears, ::testing::Values(kDefinedYear, 2027, 9999));

}  // namespace
}  // namespace newyear
