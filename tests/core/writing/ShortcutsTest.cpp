// The writing code's shortcuts held to their plain rules over whole show
// cycles, for several years: the trail plotted only where it can survive, the
// draws worked out in blocks, and the table of cosines and sines.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/scene/FrameBuffer.h"
#include "core/writing/TextDisplay.h"
#include "core/writing/WriterTable.h"
#include "core/writing/Writers.h"
#include "core/writing/Writing.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

// StepWriters as it reads: every call a whole step.
void PlainStepWriters(Scene& scene) {
  for (std::int32_t n = 1; n <= scene.writerCount; ++n) {
    if (scene.arrived[n] && scene.finished[n] && scene.departed[n]) continue;
    const std::int32_t calls = scene.arrived[n] ? WriterRowOf(n).stepsPerFrame : 1;
    for (std::int32_t call = 0; call < calls; ++call) UpdateWriter(scene, n);
  }
}

// DrawTextPixels as it reads: one draw per pixel, in order.
void PlainDrawTextPixels(Scene& scene) {
  const std::int32_t count = scene.textPixelCount;
  for (std::int32_t k = 1; k <= count; ++k) {
    const TextPixel& p = scene.textPixels[k];
    std::uint8_t color = 0;
    if (scene.sparkling) {
      color = static_cast<std::uint8_t>((p.lettering ? 100 : 148) +
                                        scene.random.Random(static_cast<std::uint16_t>(scene.sparkleCountdown)));
    } else {
      color = static_cast<std::uint8_t>((p.lettering ? 115 : 163) - scene.random.Random(10));
    }
    PutPixel(scene.backBuffer, p.x, p.y, color);
  }
}

// A copy of the scene at a frame's end that draws into its own frame,
// holding what the show's frame holds.
struct SceneCopy {
  explicit SceneCopy(const Scene& from) : scene(std::make_unique<Scene>(from)), frame(kFrameBytes) {
    std::copy(from.backBuffer, from.backBuffer + kFrameBytes, frame.begin());
    scene->backBuffer = frame.data();
  }
  std::unique_ptr<Scene> scene;
  std::vector<std::uint8_t> frame;
};

bool SameTrails(const Scene& a, const Scene& b) {
  for (std::int32_t n = 1; n <= kWriterCount; ++n) {
    for (std::int32_t k = 1; k <= kTrailLength; ++k) {
      if (!(a.trails[n][k] == b.trails[n][k])) return false;
    }
  }
  return true;
}

class Shortcuts : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(Shortcuts, MatchThePlainRulesAtTheEndOfEveryFrame) {
  TestShow show;
  show.Start(GetParam());
  int writerSteps = 0;
  int sparkleFrames = 0;
  for (std::int64_t frame = 1; frame <= 3 * 234 + 20; ++frame) {
    show.Frame();
    SceneCopy fast(*show.scene);
    SceneCopy plain(*show.scene);
    StepWriters(*fast.scene);
    PlainStepWriters(*plain.scene);
    ASSERT_EQ(fast.frame, plain.frame) << "writers' steps after frame " << frame;
    ASSERT_EQ(fast.scene->random.State(), plain.scene->random.State()) << "after frame " << frame;
    ASSERT_EQ(fast.scene->random.Draws(), plain.scene->random.Draws()) << "after frame " << frame;
    ASSERT_EQ(fast.scene->textPixelCount, plain.scene->textPixelCount);
    ASSERT_TRUE(SameTrails(*fast.scene, *plain.scene)) << "after frame " << frame;
    if (plain.scene->random.Draws() != show.scene->random.Draws()) ++writerSteps;

    DrawTextPixels(*fast.scene, fast.scene->random);
    PlainDrawTextPixels(*plain.scene);
    ASSERT_EQ(fast.frame, plain.frame) << "text after frame " << frame;
    ASSERT_EQ(fast.scene->random.State(), plain.scene->random.State()) << "text after frame " << frame;
    if (show.scene->sparkling && show.scene->textPixelCount > 0) ++sparkleFrames;
  }
  EXPECT_GT(writerSteps, 200) << "too few frames with writers stepping";
  EXPECT_GT(sparkleFrames, 60) << "too few frames in sparkle mode";
}

INSTANTIATE_TEST_SUITE_P(Years, Shortcuts, ::testing::Values(2000, 2027, 1234, 9999));

TEST(HeadingTurns, AreTheCosinesAndSinesOfTheHeading) {
  // The walk of an ellipse writer, far past its departure, and headings no walk reaches.
  std::vector<Extended> headings;
  Real6 heading = constants::kThreeHalfPi;
  for (int k = 0; k < 600; ++k) {
    headings.push_back(heading);
    heading = heading + constants::kTwentieth;
  }
  for (const Extended h : {Extended(0), -Extended(0), Extended(1), constants::kThreeHalfPi,
                           constants::kThreeHalfPi + constants::kTwentieth, Extended(-5)}) {
    headings.push_back(h);
  }
  for (const Extended h : headings) {
    const HeadingTurnValues turn = HeadingTurnOf(h);
    ASSERT_EQ(turn.cos.ToParts().significand, Cos(h).ToParts().significand) << h.ToDouble();
    ASSERT_EQ(turn.cos.ToParts().exponent, Cos(h).ToParts().exponent) << h.ToDouble();
    ASSERT_EQ(turn.cos.ToParts().negative, Cos(h).ToParts().negative) << h.ToDouble();
    ASSERT_EQ(turn.sin.ToParts().significand, Sin(h).ToParts().significand) << h.ToDouble();
    ASSERT_EQ(turn.sin.ToParts().exponent, Sin(h).ToParts().exponent) << h.ToDouble();
    ASSERT_EQ(turn.sin.ToParts().negative, Sin(h).ToParts().negative) << h.ToDouble();
  }
}

}  // namespace
}  // namespace newyear::testing
