// The scene right after start-up: the 1,085 draws of the stars, the counts,
// flags and clocks, and the first draw of the first frame.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/Bodies.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

TEST(StartUp, StarsAreDrawnInTheirOrderFromTheStartStateInTheFirst1085Draws) {
  // Each star: Random(320), Random(200), Random(64), Random(3) until not 1, Random(3).
  TestShow show;
  show.Start();
  const Scene& scene = *show.scene;
  RandomSource source;
  int thrownAway = 0;
  for (std::int32_t k = 1; k <= 200; ++k) {
    const Star& s = scene.stars[k];
    ASSERT_EQ(s.x, source.Random(320)) << "star " << k;
    ASSERT_EQ(s.y, source.Random(200)) << "star " << k;
    ASSERT_EQ(s.color, 100 + source.Random(64)) << "star " << k;
    std::int32_t step = 0;
    while ((step = source.Random(3) - 1) == 0) ++thrownAway;
    ASSERT_EQ(s.step, step) << "star " << k;
    ASSERT_EQ(s.speed, source.Random(3)) << "star " << k;
  }
  EXPECT_EQ(thrownAway, 85);
  EXPECT_EQ(scene.random.Draws(), 1085U);
  EXPECT_EQ(scene.random.State(), source.State());
  // Worked out by hand, so that a fault the rule above shares is caught too.
  const struct {
    std::int32_t index;
    Star star;
  } known[] = {{1, {0, 6, 155, -1, 0}}, {200, {300, 13, 107, 1, 2}}};
  for (const auto& c : known) EXPECT_TRUE(SameStar(scene.stars[c.index], c.star)) << "star " << c.index;
}

TEST(StartUp, CountsFlagsAndClocks) {
  TestShow show;
  show.Start();
  const Scene& s = *show.scene;
  EXPECT_EQ(s.starCount, 200);
  EXPECT_EQ(s.cometCount, 0);
  EXPECT_EQ(s.writerCount, 0);
  EXPECT_EQ(s.textPixelCount, 0);
  EXPECT_EQ(s.penPathCount, 91);
  EXPECT_EQ(s.glyphLengths[1], 32);
  EXPECT_EQ(s.glyphLengths[2], 142);
  EXPECT_EQ(s.glyphLengths[3], 147);
  EXPECT_FALSE(s.finaleStarted);
  EXPECT_FALSE(s.sparkling);
  for (std::int32_t k = 1; k <= 7; ++k) {
    EXPECT_FALSE(s.arrived[k]) << k;
    EXPECT_FALSE(s.finished[k]) << k;
    EXPECT_FALSE(s.departed[k]) << k;
  }
  // Start-up happens in tick 0.
  EXPECT_EQ(show.platform.TickCount(), 0);
  EXPECT_EQ(s.cometTimer, 0);
  EXPECT_EQ(s.launchTimer, 0);
  EXPECT_EQ(s.finaleTimer, 0);
  EXPECT_EQ(s.sparkleTimer, 0);
  EXPECT_EQ(s.sparkleCountdown, 0);
  EXPECT_EQ(show.platform.FramesPresented(), 0);
  EXPECT_EQ(show.platform.GraphicsModeEntries(), 1);
  EXPECT_TRUE(show.platform.InGraphicsMode());
}

TEST(StartUp, EverythingNotSetStaysZero) {
  TestShow show;
  show.Start();
  const Scene& s = *show.scene;
  auto zeroBody = [](const Body& b) {
    return Extended(b.x) == Extended(0) && Extended(b.y) == Extended(0) && Extended(b.vx) == Extended(0) &&
           Extended(b.vy) == Extended(0) && Extended(b.heading) == Extended(0) && b.color == 0;
  };
  for (const Body& b : s.comets) EXPECT_TRUE(zeroBody(b));
  for (const Body& b : s.writers) EXPECT_TRUE(zeroBody(b));
  for (const Trail& trail : s.trails) {
    for (const Point& p : trail) EXPECT_EQ(p, Point{});
  }
  for (const TextPixel& p : s.textPixels) {
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_FALSE(p.lettering);
  }
  // Start-up fills pen path entries 1 to 91, so the untouched part begins at 92.
  for (std::int32_t k = 92; k <= kPenPathCapacity; ++k) EXPECT_EQ(s.penPath[k], Point{}) << k;
}

TEST(StartUp, FirstFrameDrawsOnlyItsRandomFiveAndItIsFour) {
  TestShow show;
  show.Start();
  // A copy, so looking ahead does not use up a draw of the show itself.
  RandomSource next = show.scene->random;
  EXPECT_EQ(next.Random(5), 4);
  show.Frame();
  // Nothing else in frame 1 draws: no comet, no writer, no text yet.
  EXPECT_EQ(show.scene->random.Draws(), 1086U);
  EXPECT_EQ(show.scene->random.State(), next.State());
  EXPECT_EQ(show.scene->cometCount, 0);
  EXPECT_EQ(show.scene->writerCount, 0);
}

}  // namespace
}  // namespace newyear::testing
