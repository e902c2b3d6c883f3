// The off-screen frame: where a pixel lands, its place in the frame block,
// clearing, and presenting it unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/scene/FrameBuffer.h"
#include "support/Sha256.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

// Checks the 320 by 200 frame of one byte per pixel, from single writes up to whole presented
// frames. The drawing tests give a bare Scene a vector as its back buffer, so every byte can be
// inspected without a platform. The presentation tests use a started TestShow and compare what its
// platform received with what the scene's buffer held.
TEST(PutPixel, WritesOneByteRowAfterRow) {
  struct Case {
    std::int16_t x, y;
    std::size_t offset;
  };
  // The offset is x + 320 * y: (17, 42) gives 17 + 13440 = 13457, and the last pixel gives 319 +
  // 63680 = 63999.
  const Case cases[] = {{0, 0, 0}, {319, 0, 319},   {0, 1, 320},       {319, 199, 63999},
                        {1, 0, 1}, {0, 199, 63680}, {160, 100, 32160}, {17, 42, 13457}};
  for (const Case& c : cases) {
    Scene scene;
    std::vector<std::uint8_t> frame(kFrameBytes, 0);
    scene.backBuffer = frame.data();
    PutPixel(scene, c.x, c.y, 77);
    // The whole frame is scanned, so a stray write elsewhere fails as well as a missing one.
    for (std::size_t k = 0; k < kFrameBytes; ++k) {
      ASSERT_EQ(frame[k], k == c.offset ? 77 : 0) << "(" << c.x << ", " << c.y << ") byte " << k;
    }
  }
}

TEST(PutPixel, TheLastWriteToAPixelWins) {
  Scene scene;
  std::vector<std::uint8_t> frame(kFrameBytes, 0);
  scene.backBuffer = frame.data();
  PutPixel(scene, 5, 5, 100);
  PutPixel(scene, 5, 5, 163);
  EXPECT_EQ(frame[5 + 5 * 320], 163);
}

TEST(PlaceFrameInBlock, OneToSixteenBytesInAtASixteenByteBoundary) {
  // A block may begin anywhere; try every position within a paragraph and beyond.
  std::vector<std::uint8_t> memory(kFrameBlockBytes + 64);
  for (std::size_t start = 0; start < 48; ++start) {
    std::uint8_t* block = memory.data() + start;
    std::uint8_t* frame = PlaceFrameInBlock(block);
    // The distance is 16 less the block address modulo 16: a remainder of 5 gives 11, a remainder
    // of 15 gives 1.
    const std::ptrdiff_t into = frame - block;
    EXPECT_GE(into, 1) << "block at +" << start;
    EXPECT_LE(into, 16) << "block at +" << start;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(frame) % 16, 0U) << "block at +" << start;
    EXPECT_LE(frame + kFrameBytes, block + kFrameBlockBytes) << "the frame lies inside the block";
    // Strictly after the first byte: an aligned block gives 16.
    if (reinterpret_cast<std::uintptr_t>(block) % 16 == 0) {
      EXPECT_EQ(into, 16);
    }
  }
}

TEST(ClearBuffer, SetsEveryByte) {
  for (const std::uint8_t color : {std::uint8_t{0}, std::uint8_t{7}, std::uint8_t{163}, std::uint8_t{255}}) {
    Scene scene;
    // One guard byte on each side of the frame holds 0xEE, a value none of the tested colours has,
    // so a fill that runs over either end shows.
    std::vector<std::uint8_t> frame(kFrameBytes + 2, 0xEE);
    scene.backBuffer = frame.data() + 1;
    ClearBuffer(scene, color);
    for (std::size_t k = 1; k <= kFrameBytes; ++k) ASSERT_EQ(frame[k], color) << "byte " << k - 1;
    EXPECT_EQ(frame.front(), 0xEE) << "nothing before the frame";
    EXPECT_EQ(frame.back(), 0xEE) << "nothing after the frame";
  }
}

TEST(PresentBuffer, ShowsTheFrameUnchangedAndKeepsIt) {
  TestShow show;
  show.Start();
  Scene& s = *show.scene;
  ClearBuffer(s, 0);
  PresentBuffer(s);
  EXPECT_EQ(show.platform.LastFrame(), std::vector<std::uint8_t>(kFrameBytes, 0)) << "a cleared frame is all black";
  // The row number is added so that rows differ: the pixel below is 7 * 320 + 1 = 2241 further on,
  // or 233 modulo 251. A frame shifted by a byte or a row would therefore not compare equal.
  for (std::size_t k = 0; k < kFrameBytes; ++k) s.backBuffer[k] = static_cast<std::uint8_t>((k * 7 + k / 320) % 251);
  // Copied before presenting, so that both the image shown and the buffer afterwards are compared
  // with the original drawing.
  const std::vector<std::uint8_t> drawn(s.backBuffer, s.backBuffer + kFrameBytes);
  PresentBuffer(s);
  EXPECT_EQ(show.platform.LastFrame(), drawn);
  EXPECT_EQ(std::vector<std::uint8_t>(s.backBuffer, s.backBuffer + kFrameBytes), drawn)
      << "the frame keeps its contents";
  PresentBuffer(s);
  EXPECT_EQ(show.platform.LastFrame(), drawn) << "presented twice, the same image twice";
  // Counts exactly the three calls above, so Start must not present a frame of its own.
  EXPECT_EQ(show.platform.FramesPresented(), 3);
}

TEST(PresentBuffer, EveryFrameIsClearedAndDrawnOnlyInShowColors) {
  // The frame block starts filled with a value the show never draws; each frame
  // is cleared first, so only black and the ramps 100..163 ever show.
  TestShow show;
  int frames = 0;
  // The sink is set before Start so that no frame can pass unchecked. A failed ASSERT leaves only
  // the lambda, and later frames are still examined.
  show.platform.SetFrameSink([&](const std::uint8_t* frame, std::int64_t) {
    ++frames;
    for (std::size_t k = 0; k < kFrameBytes; ++k) {
      ASSERT_TRUE(frame[k] == 0 || (frame[k] >= 100 && frame[k] <= 163)) << "frame " << frames << " byte " << k;
    }
  });
  show.Start();
  show.RunUntil(300);
  EXPECT_EQ(frames, 300);
  EXPECT_EQ(show.platform.RetraceWaits(), 300) << "one retrace wait before each presentation";
}

}  // namespace
}  // namespace newyear::testing
