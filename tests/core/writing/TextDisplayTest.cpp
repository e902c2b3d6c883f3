// The written text: one draw per pixel per frame, shimmering or sparkling.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/writing/TextDisplay.h"
#include "support/BareScene.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

// A few pixels of each kind, two of them on the same place (the later one shows).
void AddPixels(Scene& s) {
  const TextPixel pixels[] = {{54, 6, false},   {271, 199, true}, {100, 100, false},
                              {100, 100, true}, {200, 50, true},  {150, 150, false}};
  s.textPixelCount = 0;
  for (const TextPixel& p : pixels) AddTextPixel(s, p);
}

TEST(DrawTextPixels, NothingToDrawDrawsNothing) {
  BareScene t;
  t.scene->textPixelCount = 0;
  DrawTextPixels(*t.scene, t.scene->random);
  EXPECT_EQ(t.scene->random.Draws(), 0U);
  for (const std::uint8_t b : t.frame) ASSERT_EQ(b, kUntouched);
}

TEST(DrawTextPixels, ShimmerTakesTheTenBrightestEntriesOfEachRamp) {
  BareScene t;
  Scene& s = *t.scene;
  AddPixels(s);
  for (int k = 0; k < 40; ++k) s.random.Random(1);
  RandomSource predict = s.random;
  std::vector<int> colors;
  for (std::int32_t k = 1; k <= s.textPixelCount; ++k) {
    colors.push_back((s.textPixels[k].lettering ? 115 : 163) - predict.Random(10));
  }
  DrawTextPixels(s, s.random);
  EXPECT_EQ(s.random.State(), predict.State());
  EXPECT_EQ(s.random.Draws(), 40U + 6U);
  EXPECT_EQ(t.At(54, 6), colors[0]);
  EXPECT_EQ(t.At(271, 199), colors[1]);
  EXPECT_EQ(t.At(100, 100), colors[3]) << "the later of two pixels on one place shows";
  EXPECT_EQ(t.At(200, 50), colors[4]);
  EXPECT_EQ(t.At(150, 150), colors[5]);
  EXPECT_EQ(t.Touched(), 5);
}

TEST(DrawTextPixels, SparkleDrawsFromTheBottomOfEachRampByTheCountdown) {
  for (std::int32_t countdown = 1; countdown <= 15; ++countdown) {
    BareScene t;
    Scene& s = *t.scene;
    AddPixels(s);
    s.sparkling = true;
    s.sparkleCountdown = countdown;
    RandomSource predict = s.random;
    std::vector<int> colors;
    for (std::int32_t k = 1; k <= s.textPixelCount; ++k) {
      colors.push_back((s.textPixels[k].lettering ? 100 : 148) + predict.Random(static_cast<std::uint16_t>(countdown)));
    }
    DrawTextPixels(s, s.random);
    EXPECT_EQ(s.random.State(), predict.State());
    EXPECT_EQ(t.At(54, 6), colors[0]) << "countdown " << countdown;
    EXPECT_EQ(t.At(271, 199), colors[1]) << "countdown " << countdown;
    EXPECT_EQ(t.At(100, 100), colors[3]) << "countdown " << countdown;
    EXPECT_EQ(t.At(200, 50), colors[4]) << "countdown " << countdown;
    EXPECT_EQ(t.At(150, 150), colors[5]) << "countdown " << countdown;
    if (countdown == 1) {
      // Every pixel in the black first entry of its ramp.
      EXPECT_EQ(t.At(54, 6), 148);
      EXPECT_EQ(t.At(271, 199), 100);
    }
  }
}

// `count` pixels, all on places of their own, shimmering (countdown 0) or at
// that step of the sparkle: each pixel in the colour of its own draw, the
// source after one draw a pixel.
void ExpectEveryPixelTakesItsOwnDraw(std::int32_t count, std::int32_t countdown) {
  BareScene t;
  Scene& s = *t.scene;
  s.textPixelCount = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    AddTextPixel(s,
                 TextPixel{static_cast<std::int16_t>(3 + 5 * k), static_cast<std::int16_t>(199 - 3 * k), k % 3 == 1});
  }
  s.sparkling = countdown > 0;
  s.sparkleCountdown = countdown;
  for (int k = 0; k < count + countdown; ++k) s.random.Random(1);
  RandomSource predict = s.random;
  std::vector<int> colors;
  for (std::int32_t k = 1; k <= count; ++k) {
    const bool lettering = s.textPixels[k].lettering;
    colors.push_back(s.sparkling ? (lettering ? 100 : 148) + predict.Random(static_cast<std::uint16_t>(countdown))
                                 : (lettering ? 115 : 163) - predict.Random(10));
  }
  DrawTextPixels(s, s.random);
  EXPECT_EQ(s.random.State(), predict.State());
  EXPECT_EQ(s.random.Draws(), predict.Draws());
  for (std::int32_t k = 1; k <= count; ++k) {
    EXPECT_EQ(t.At(s.textPixels[k].x, s.textPixels[k].y), colors[static_cast<std::size_t>(k - 1)]) << "pixel " << k;
  }
  EXPECT_EQ(t.Touched(), count);
}

// Counts around the blocks of eight the draws are made in, shimmering and at
// every step of the sparkle.
TEST(DrawTextPixels, EveryPixelTakesItsOwnDrawWhateverTheCount) {
  const std::int32_t counts[] = {1, 7, 8, 9, 15, 16, 17, 61};
  for (const std::int32_t count : counts) {
    for (std::int32_t countdown = 0; countdown <= 15; ++countdown) {
      SCOPED_TRACE(::testing::Message() << count << " pixels, countdown " << countdown);
      ExpectEveryPixelTakesItsOwnDraw(count, countdown);
    }
  }
}

TEST(DrawTextPixels, WrittenTextShimmersInTheShow) {
  // Frame 60: writers 1 and 2 have written part of their zeros; one draw per pixel.
  TestShow show;
  show.Start();
  show.RunUntil(59);
  Scene& s = *show.scene;
  const std::int32_t pixels = s.textPixelCount;
  ASSERT_GT(pixels, 0);
  RandomSource predict = s.random;
  predict.Random(5);  // the frame's comet draw
  std::vector<int> colors;
  for (std::int32_t k = 1; k <= pixels; ++k) {
    colors.push_back((s.textPixels[k].lettering ? 115 : 163) - predict.Random(10));
  }
  // Stop the frame right after the text: run the steps before it by hand.
  const std::vector<TextPixel> text(s.textPixels.begin(), s.textPixels.begin() + pixels);
  s.random.Random(5);
  DrawTextPixels(s, s.random);
  EXPECT_EQ(s.random.State(), predict.State());
  for (std::int32_t k = pixels; k >= 1; --k) {
    const TextPixel& p = text[static_cast<std::size_t>(k - 1)];
    // The last pixel drawn on each place is the one that shows.
    bool later = false;
    for (std::int32_t j = k + 1; j <= pixels; ++j) {
      later =
          later || (text[static_cast<std::size_t>(j - 1)].x == p.x && text[static_cast<std::size_t>(j - 1)].y == p.y);
    }
    if (!later) {
      ASSERT_EQ(s.backBuffer[p.x + 320 * p.y], colors[static_cast<std::size_t>(k - 1)]) << "pixel " << k;
    }
  }
}

}  // namespace
}  // namespace newyear::testing
