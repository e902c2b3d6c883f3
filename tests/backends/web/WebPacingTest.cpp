// The page's tick clock: ticks from milliseconds, one frame per new tick at
// any callback rate, a count that stays put while a frame runs, and the
// single frame after a long absence.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "backends/web/WebPacing.h"

namespace newyear {
namespace {

constexpr double kTick = 65536.0 * 1000.0 / 1193182.0;  // milliseconds, about 54.925

struct TickCase {
  const char* name;
  double elapsedMs;
  std::int32_t tick;
};

// The ticks in a time are machine/Ticks.h's (TicksTest); these are the page's
// milliseconds in them.
TEST(WebPacingTickAt, CountsTicksOfThePcTimer) {
  // clang-format off
  const TickCase cases[] = {
      {"the start", 0.0, 0},
      {"before the start", -250.0, 0},
      {"just before the first tick", 54.92, 0},
      {"just after the first tick", 54.93, 1},
      {"one second", 1000.0, 18},
      {"one hour", 3600000.0, 65543},
      {"inside tick 100", 100.5 * kTick, 100},
      {"the count wraps at 32 bits", (4294967296.0 + 3.5) * kTick, 3},
      {"the count goes negative past 2^31", (2147483648.0 + 0.5) * kTick, INT32_MIN},
      {"a fraction of a nanosecond before tick 1", 54.9254011, 0},
      {"within a nanosecond after", 54.925402, 1},
      {"longer than the nanoseconds can hold", 1.0e300, TickReading(TicksIn(9'000'000'000'000'000'000))},
  };
  // clang-format on
  for (const TickCase& c : cases) EXPECT_EQ(WebPacing::TickAt(c.elapsedMs), c.tick) << c.name;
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
  // NOLINTNEXTLINE(cert-flp30-c,clang-analyzer-security.FloatLoopCounter): the page clock is a double
  for (double t = 0.0; t < 20000.0; t += c.intervalMs) {
    noise = noise * 1103515245U + 12345U;
    const double late = c.jitterMs * static_cast<double>(noise >> 16) / 65536.0;
    if (!pacing.BeginFrame(origin + t + late)) continue;
    frameTicks.push_back(pacing.TickCount());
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
  for (const double t : {1.0, 16.7, 33.3, 50.0, 54.9}) EXPECT_FALSE(pacing.BeginFrame(t)) << t << " ms";
  EXPECT_TRUE(pacing.BeginFrame(55.0));
  EXPECT_EQ(pacing.TickCount(), 1);
}

TEST(WebPacing, TheFrameSeesTheTickItBeganIn) {
  WebPacing pacing;
  ASSERT_TRUE(pacing.BeginFrame(0.0));
  ASSERT_TRUE(pacing.BeginFrame(5.2 * kTick));
  // However long the frame's work takes, the clock it reads stays put.
  EXPECT_EQ(pacing.TickCount(), 5);
  EXPECT_FALSE(pacing.BeginFrame(5.9 * kTick));
  EXPECT_EQ(pacing.TickCount(), 5);
  // A frame that ran past a whole tick: the next one begins at once, in the tick it finds.
  ASSERT_TRUE(pacing.BeginFrame(7.5 * kTick));
  EXPECT_EQ(pacing.TickCount(), 7);
}

TEST(WebPacing, AHiddenPageResumesWithOneFrameNotABurst) {
  WebPacing pacing;
  const double frame = 1000.0 / 60.0;
  double t = 0.0;
  int frames = 0;
  // NOLINTNEXTLINE(cert-flp30-c,clang-analyzer-security.FloatLoopCounter): the page clock is a double
  for (; t < 1000.0; t += frame) {
    if (pacing.BeginFrame(t)) ++frames;
  }
  ASSERT_EQ(frames, 19);  // ticks 0..18
  // No callbacks for ten seconds, then the page is shown again.
  t += 10000.0;
  ASSERT_TRUE(pacing.BeginFrame(t));
  const std::int32_t resumed = pacing.TickCount();
  EXPECT_EQ(resumed, WebPacing::TickAt(t));
  // The callbacks that follow in the same tick run nothing; the next tick runs the next frame.
  int burst = 0;
  double next = t + frame;
  // NOLINTNEXTLINE(cert-flp30-c,clang-analyzer-security.FloatLoopCounter): the page clock is a double
  for (; WebPacing::TickAt(next) == resumed; next += frame) {
    burst += pacing.BeginFrame(next) ? 1 : 0;
  }
  EXPECT_EQ(burst, 0);
  EXPECT_TRUE(pacing.BeginFrame(next));
  EXPECT_EQ(pacing.TickCount(), resumed + 1);
}

}  // namespace
}  // namespace newyear
