// The page's tick clock: ticks from milliseconds, one frame per new tick at
// any callback rate, the frame's closing wait that returns at once, and the
// single frame after a long absence.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "backends/web/WebPacing.h"
#include "core/scene/Scene.h"

namespace newyear {
namespace {

constexpr double kTick = WebPacing::kMillisecondsPerTick;  // about 54.925 ms

struct TickCase {
  const char* name;
  double elapsedMs;
  std::int32_t tick;
};

TEST(WebPacingTickAt, CountsTicksOfThePcTimer) {
  const TickCase cases[] = {
      {"the start", 0.0, 0},
      {"before the start", -250.0, 0},
      {"just before the first tick", 54.92, 0},
      {"just after the first tick", 54.93, 1},
      {"one second", 1000.0, 18},
      {"one minute", 60000.0, 1092},
      {"one hour", 3600000.0, 65543},
      {"inside tick 100", 100.5 * kTick, 100},
      {"the count wraps at 32 bits", (4294967296.0 + 3.5) * kTick, 3},
      {"the count goes negative past 2^31", (2147483648.0 + 0.5) * kTick, INT32_MIN},
  };
  for (const TickCase& c : cases) EXPECT_EQ(WebPacing::TickAt(c.elapsedMs), c.tick) << c.name;
}

// What RunFrame does with the clock: frameStart, then the closing
// WaitTicksSince(0), which idles until the next tick. Returns false if the
// wait would not have returned after a few passes.
bool RunFrameOnClock(WebPacing& pacing, std::int32_t& frameStart) {
  frameStart = pacing.TickCount();
  for (int pass = 0; pass < 4; ++pass) {
    if (TicksSince(pacing.TickCount(), frameStart) > 0) return true;
    pacing.IdleUntilTick(static_cast<std::int32_t>(static_cast<std::uint32_t>(frameStart) + 1U));
  }
  return false;
}

struct RateCase {
  std::string name;
  double intervalMs;  // between animation callbacks
  double jitterMs;    // each callback up to this much late, varying
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class WebPacingRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(WebPacingRate, RunsOneFrameInEveryTick) {
  const RateCase& c = GetParam();
  WebPacing pacing;
  const double origin = 5000.25;  // the page's clock is not zero at the first callback
  std::vector<std::int32_t> frameTicks;
  std::uint32_t noise = 12345;
  for (double t = 0.0; t < 20000.0; t += c.intervalMs) {  // NOLINT(cert-flp30-c,clang-analyzer-security.FloatLoopCounter): the page clock is a double
    noise = noise * 1103515245U + 12345U;
    const double late = c.jitterMs * static_cast<double>(noise >> 16) / 65536.0;
    if (!pacing.BeginFrame(origin + t + late)) continue;
    std::int32_t frameStart = 0;
    ASSERT_TRUE(RunFrameOnClock(pacing, frameStart)) << "the closing wait does not return, tick " << frameStart;
    frameTicks.push_back(frameStart);
  }
  ASSERT_FALSE(frameTicks.empty());
  // Frame f begins in tick f - 1: none skipped, none twice.
  for (std::size_t f = 0; f < frameTicks.size(); ++f) {
    ASSERT_EQ(frameTicks[f], static_cast<std::int32_t>(f)) << "frame " << f + 1;
  }
  EXPECT_NEAR(static_cast<double>(frameTicks.size()), 20000.0 / kTick, 1.5);
}

INSTANTIATE_TEST_SUITE_P(CallbackRates, WebPacingRate,
                         ::testing::Values(RateCase{"Display60Hz", 1000.0 / 60.0, 0.0},
                                           RateCase{"Display144Hz", 1000.0 / 144.0, 0.0},
                                           RateCase{"Display30Hz", 1000.0 / 30.0, 0.0},
                                           RateCase{"Display60HzJittery", 1000.0 / 60.0, 12.0},
                                           RateCase{"Display59_94Hz", 1000.0 / 59.94, 0.0}),
                         [](const auto& testCase) { return testCase.param.name; });

TEST(WebPacing, StartUpAndTheFirstFrameFallInTickZero) {
  WebPacing pacing;
  EXPECT_FALSE(pacing.Started());
  EXPECT_EQ(pacing.TickCount(), 0) << "start-up reads tick 0";
  ASSERT_TRUE(pacing.BeginFrame(987654.3));
  EXPECT_TRUE(pacing.Started());
  EXPECT_EQ(pacing.TickCount(), 0) << "the first frame begins in tick 0, whatever the page's clock says";
}

TEST(WebPacing, CallbacksWithinTheFramesTickRunNothing) {
  WebPacing pacing;
  ASSERT_TRUE(pacing.BeginFrame(0.0));
  std::int32_t frameStart = 0;
  ASSERT_TRUE(RunFrameOnClock(pacing, frameStart));
  for (const double t : {1.0, 16.7, 33.3, 50.0, 54.9}) EXPECT_FALSE(pacing.BeginFrame(t)) << t << " ms";
  EXPECT_TRUE(pacing.BeginFrame(55.0));
  EXPECT_EQ(pacing.TickCount(), 1);
}

TEST(WebPacing, TheFrameSeesTheTickItBeganInUntilItsClosingWait) {
  WebPacing pacing;
  ASSERT_TRUE(pacing.BeginFrame(0.0));
  std::int32_t frameStart = 0;
  ASSERT_TRUE(RunFrameOnClock(pacing, frameStart));
  ASSERT_TRUE(pacing.BeginFrame(5.2 * kTick));
  EXPECT_EQ(pacing.TickCount(), 5);
  // However long the frame's work takes, the clock it reads stays put ...
  EXPECT_EQ(pacing.TickCount(), 5);
  // ... until the closing wait idles, which moves it to the tick waited for.
  pacing.IdleUntilTick(6);
  EXPECT_EQ(pacing.TickCount(), 6);
}

TEST(WebPacing, AHiddenPageResumesWithOneFrameNotABurst) {
  WebPacing pacing;
  const double frame = 1000.0 / 60.0;
  double t = 0.0;
  int frames = 0;
  std::int32_t frameStart = 0;
  for (; t < 1000.0; t += frame) {  // NOLINT(cert-flp30-c,clang-analyzer-security.FloatLoopCounter): the page clock is a double
    if (pacing.BeginFrame(t)) {
      ASSERT_TRUE(RunFrameOnClock(pacing, frameStart));
      ++frames;
    }
  }
  ASSERT_EQ(frames, 19);  // ticks 0..18
  // No callbacks for ten seconds, then the page is shown again.
  t += 10000.0;
  ASSERT_TRUE(pacing.BeginFrame(t));
  const std::int32_t resumed = pacing.TickCount();
  EXPECT_EQ(resumed, WebPacing::TickAt(t));
  ASSERT_TRUE(RunFrameOnClock(pacing, frameStart));
  // The callbacks that follow in the same tick run nothing; the next tick runs the next frame.
  int burst = 0;
  double next = t + frame;
  for (; WebPacing::TickAt(next) == resumed; next += frame) burst += pacing.BeginFrame(next) ? 1 : 0;  // NOLINT(cert-flp30-c,clang-analyzer-security.FloatLoopCounter): the page clock is a double
  EXPECT_EQ(burst, 0);
  EXPECT_TRUE(pacing.BeginFrame(next));
  EXPECT_EQ(pacing.TickCount(), resumed + 1);
}

TEST(WebPacing, ALongerWaitHoldsTheNextFrameBack) {
  WebPacing pacing;
  ASSERT_TRUE(pacing.BeginFrame(0.0));
  pacing.IdleUntilTick(3);  // as WaitTicksSince(2) would
  EXPECT_EQ(pacing.TickCount(), 3);
  EXPECT_FALSE(pacing.BeginFrame(1.5 * kTick));
  EXPECT_FALSE(pacing.BeginFrame(2.5 * kTick));
  EXPECT_TRUE(pacing.BeginFrame(3.1 * kTick));
  EXPECT_EQ(pacing.TickCount(), 3);
}

}  // namespace
}  // namespace newyear
