// Painting the frame into 32-bit pixel buffers: every frame pixel comes back
// from the centre of its window area, the bars are black, and nothing is
// written outside the buffer's rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "machine/Platform.h"
#include "backends/desktop/NearestScaler.h"

namespace newyear {
namespace {

// Paints a made-up frame through a NearestScaler into canvases filled with a marker value, then
// reads the pixels back to see what was painted, where, and what stayed untouched. TestFrame and
// TestColours supply the picture, Canvas owns the memory, and WrongCentres and Around count the
// faults. The scaler is given its size with Resize before a paint, and the canvas normally has
// that same size. Paint draws the whole picture, with the bars if asked; PaintChanges gets the new
// and the previous frame and is checked against a full Paint of the new one.
constexpr std::uint32_t kBlack = 0xFF000000U;
// The top byte is DE where the test colours and black have FF, so a pixel still holding this value
// was not painted.
constexpr std::uint32_t kUntouched = 0xDEADBEEFU;

// All 256 colours differ: the lowest byte is 3 * k modulo 256, and as 3 is odd no two entries
// share it. A wrong palette index therefore always shows as a wrong colour. Entry 0 comes out
// equal to kBlack.
PixelColours TestColours() {
  PixelColours colours{};
  // For the highest entries the product runs past 24 bits (255 gives 0x010100FD), but the OR
  // leaves the top byte at FF.
  for (std::size_t k = 0; k < colours.size(); ++k) colours[k] = 0xFF000000U | static_cast<std::uint32_t>(k * 0x010203U);
  return colours;
}

// Neighbours in a row always differ, because the step from x to x + 1 is 7 + y, which is no
// multiple of 256 for y below 200. A column shifted by one is thus noticed. For example (0,0),
// (1,0), (0,1) and (1,1) hold 0, 7, 13 and 21.
std::vector<std::uint8_t> TestFrame() {
  std::vector<std::uint8_t> frame(kFrameBytes);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      frame[static_cast<std::size_t>(y * kScreenWidth + x)] =
          static_cast<std::uint8_t>((x * 7 + y * 13 + x * y) & 0xFF);
  return frame;
}

// A window's pixel memory with spare pixels after each row, all set to kUntouched at the start.
// The pitch has to stay declared before the pixels, since members are initialised in that order
// and the pixel count is computed from it.
struct Canvas {
  PixelSize size;
  int pitch;  // in pixels, at least size.w
  std::vector<std::uint32_t> pixels;
  Canvas(PixelSize s, int extra)
      : size(s), pitch(s.w + extra), pixels(static_cast<std::size_t>(pitch * s.h), kUntouched) {}
  // The buffer points into this canvas's vector, so it is good only while the canvas lives and the
  // vector is not resized.
  PixelBuffer Buffer() { return PixelBuffer{pixels.data(), pitch, size}; }
  // Reads with x up to pitch - 1, so the padding can be looked at as well.
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * pitch + x)]; }
};

// The frame pixels not found under their centres in the picture.
int WrongCentres(const Canvas& canvas, const PixelRect& picture, const std::vector<std::uint8_t>& frame,
                 const PixelColours& colours) {
  int wrong = 0;
  for (int sy = 0; sy < kScreenHeight; ++sy) {
    for (int sx = 0; sx < kScreenWidth; ++sx) {
      // The centre of a frame pixel, (sx + 1/2) * w / 320, in whole numbers. At a width of 960, sx
      // 0 gives 960 / 640 = 1 and sx 1 gives 2880 / 640 = 4, the middle columns of their
      // three-wide blocks.
      const int x = picture.x + (2 * sx + 1) * picture.w / (2 * kScreenWidth);
      const int y = picture.y + (2 * sy + 1) * picture.h / (2 * kScreenHeight);
      if (canvas.At(x, y) != colours[frame[static_cast<std::size_t>(sy * kScreenWidth + sx)]]) ++wrong;
    }
  }
  return wrong;
}

// What lies around the picture: the bars, and the padding past each row.
struct Surroundings {
  int bars = 0;
  int barsWrong = 0;  // not black
  int padding = 0;    // written to
};

Surroundings Around(const Canvas& canvas, const PixelRect& picture) {
  Surroundings around;
  for (int y = 0; y < canvas.size.h; ++y) {
    for (int x = 0; x < canvas.pitch; ++x) {
      const bool inPicture = x >= picture.x && x < picture.x + picture.w && y >= picture.y && y < picture.y + picture.h;
      // The padding is sorted out first; it lies outside the picture too and would otherwise be
      // counted as bar.
      if (x >= canvas.size.w) {
        if (canvas.At(x, y) != kUntouched) ++around.padding;
      } else if (!inPicture) {
        ++around.bars;
        if (canvas.At(x, y) != kBlack) ++around.barsWrong;
      }
    }
  }
  return around;
}

// The sizes cover pictures that fill the window, bars at the sides (1280x720), bars above and
// below (800x800, 500x700) and odd sizes. None is narrower than the frame, where several centres
// would share one window pixel.
TEST(SdlNearestScaler, FramePixelsComeBackFromTheirCentres) {
  const PixelSize sizes[] = {{960, 720}, {1600, 1200}, {1280, 720}, {800, 800}, {500, 700}, {321, 241}, {1919, 1081}};
  const std::vector<std::uint8_t> frame = TestFrame();
  const PixelColours colours = TestColours();
  for (const PixelSize size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h);
    Canvas canvas(size, 5);
    NearestScaler scaler;
    scaler.Resize(size);
    const PixelRect picture = scaler.Picture();
    // Fatal on a mismatch, because the counts below take their coordinates from this rectangle.
    ASSERT_EQ(picture, LetterboxRect(size));
    scaler.Paint(frame.data(), colours, kBlack, canvas.Buffer(), true);
    EXPECT_EQ(WrongCentres(canvas, picture, frame, colours), 0) << "frame pixels not found under their centres";
    const Surroundings around = Around(canvas, picture);
    EXPECT_EQ(around.barsWrong, 0) << "of " << around.bars << " bar pixels";
    EXPECT_EQ(around.padding, 0) << "pixels written past the end of a row";
  }
}

// Every picture pixel against the plain rule: the colour of the source pixel
// the nearest tables name, also where the picture is narrower than the frame.
TEST(SdlNearestScaler, EveryPicturePixelIsTheNearestSourcePixel) {
  const PixelSize sizes[] = {{960, 720}, {1920, 1080}, {1919, 1081}, {321, 241}, {320, 240}, {200, 150}, {641, 480}};
  const std::vector<std::uint8_t> frame = TestFrame();
  const PixelColours colours = TestColours();
  for (const PixelSize size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h);
    Canvas canvas(size, 3);
    NearestScaler scaler;
    scaler.Resize(size);
    scaler.Paint(frame.data(), colours, kBlack, canvas.Buffer(), true);
    const PixelRect picture = scaler.Picture();
    // Each table has one entry per picture column or row, naming the frame column or row it shows.
    const std::vector<int> columns = NearestSourceTable(picture.w, kScreenWidth);
    const std::vector<int> rows = NearestSourceTable(picture.h, kScreenHeight);
    int wrong = 0;
    for (int dy = 0; dy < picture.h; ++dy) {
      for (int dx = 0; dx < picture.w; ++dx) {
        const std::size_t source = static_cast<std::size_t>(rows[static_cast<std::size_t>(dy)] * kScreenWidth +
                                                            columns[static_cast<std::size_t>(dx)]);
        if (canvas.At(picture.x + dx, picture.y + dy) != colours[frame[source]]) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(SdlNearestScaler, RowsAndColumnsRepeatWithoutBlending) {
  // 320x200 onto 960x720: each frame pixel is a block 3 wide and 3 or 4 tall.
  const std::vector<std::uint8_t> frame = TestFrame();
  const PixelColours colours = TestColours();
  Canvas canvas({960, 720}, 0);
  NearestScaler scaler;
  scaler.Resize(canvas.size);
  scaler.Paint(frame.data(), colours, kBlack, canvas.Buffer(), true);
  const std::vector<int> rows = NearestSourceTable(720, 200);
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 960; ++x) {
      const int sy = rows[static_cast<std::size_t>(y)];
      // The width divides evenly, 960 / 320 = 3, so x / 3 is the frame column. The height does
      // not, 720 / 200 = 3.6, so the row comes from the table.
      ASSERT_EQ(canvas.At(x, y), colours[frame[static_cast<std::size_t>(sy * kScreenWidth + x / 3)]]) << x << "," << y;
    }
  }
}

// The order matters: the paint without bars has to come first, while the canvas is still
// untouched. The picture is 960 wide here, which leaves 160 columns on either side.
TEST(SdlNearestScaler, BarsArePaintedOnlyWhenAsked) {
  const std::vector<std::uint8_t> frame = TestFrame();
  const PixelColours colours = TestColours();
  Canvas canvas({1280, 720}, 0);
  NearestScaler scaler;
  scaler.Resize(canvas.size);
  scaler.Paint(frame.data(), colours, kBlack, canvas.Buffer(), false);
  EXPECT_EQ(canvas.At(0, 0), kUntouched) << "left bar left alone";
  EXPECT_EQ(canvas.At(1279, 719), kUntouched) << "right bar left alone";
  EXPECT_EQ(canvas.At(160, 0), colours[frame[0]]) << "picture painted";
  scaler.Paint(frame.data(), colours, kBlack, canvas.Buffer(), true);
  EXPECT_EQ(canvas.At(0, 0), kBlack);
  EXPECT_EQ(canvas.At(1279, 719), kBlack);
}

// The scaler was sized for 960x720, and painting a 640x480 buffer by that plan would run past its
// end. Such a buffer must come back without a single pixel written.
TEST(SdlNearestScaler, BufferOfAnotherSizeIsLeftAlone) {
  const std::vector<std::uint8_t> frame = TestFrame();
  const PixelColours colours = TestColours();
  NearestScaler scaler;
  scaler.Resize({960, 720});
  Canvas other({640, 480}, 0);
  scaler.Paint(frame.data(), colours, kBlack, other.Buffer(), true);
  for (const std::uint32_t p : other.pixels) ASSERT_EQ(p, kUntouched);
  // With a size of zero the canvas has no pixels at all, and the picture is the empty rectangle.
  NearestScaler empty;
  empty.Resize({0, 0});
  Canvas none({0, 0}, 3);
  empty.Paint(frame.data(), colours, kBlack, none.Buffer(), true);  // nothing to paint, nothing to crash on
  EXPECT_EQ(empty.Picture(), PixelRect{});
}

// The next frames of a sequence, each changed from the one before: single
// pixels in the corners and along the edges, whole eight-pixel words, every
// other byte of a word, a row, and pixels spread as the show's text is.
std::vector<std::vector<std::uint8_t>> ChangedFrames() {
  std::vector<std::vector<std::uint8_t>> frames{TestFrame()};
  // Copies the newest frame, lets the caller change the copy and appends it, so the changes add up
  // along the sequence.
  const auto next = [&frames](auto change) {
    std::vector<std::uint8_t> f = frames.back();
    change(f);
    frames.push_back(std::move(f));
  };
  const auto at = [](int x, int y) { return static_cast<std::size_t>(y * kScreenWidth + x); };
  next([&](std::vector<std::uint8_t>& f) {
    // Pixels 7 and 8 of row 5 sit on either side of a boundary between eight-pixel words. Adding
    // one always changes the value, as 255 wraps to 0.
    for (const auto& [x, y] : {std::pair{0, 0}, {319, 0}, {0, 199}, {319, 199}, {7, 5}, {8, 5}}) ++f[at(x, y)];
  });
  next([&](std::vector<std::uint8_t>& f) {
    // None of these eight pixels was 0 before, so the whole word differs.
    for (int x = 16; x < 24; ++x) f[at(x, 100)] = 0;
  });
  next([&](std::vector<std::uint8_t>& f) {
    // Flipping the top bit changes every byte it touches, leaving the bytes between them equal.
    for (int x = 40; x < 48; x += 2) f[at(x, 150)] = static_cast<std::uint8_t>(f[at(x, 150)] ^ 0x80U);
  });
  next([&](std::vector<std::uint8_t>& f) {
    for (int x = 0; x < kScreenWidth; ++x) f[at(x, 77)] = 9;
  });
  next([&](std::vector<std::uint8_t>& f) {
    std::uint32_t s = 1;
    for (int k = 0; k < 2500; ++k) {
      s = s * 134775813U + 1U;
      // Scales s to a position from 0 to 63,999; the product needs 64 bits. The first s,
      // 134775814, gives position 2008 (column 88 of row 6) and value 8. The seed is fixed, so
      // each run gets the same frames.
      f[(static_cast<std::uint64_t>(s) * kFrameBytes) >> 32] = static_cast<std::uint8_t>(s >> 24);
    }
  });
  next([](std::vector<std::uint8_t>&) {});  // nothing changed
  return frames;
}

// One canvas is painted in full once and from then on only by changes, so a pixel missed in one
// frame would still be wrong later. Pictures smaller than the frame are included, where a changed
// frame pixel may have no window pixel of its own.
TEST(SdlNearestScaler, PaintingTheChangesGivesTheWholePicture) {
  const PixelSize sizes[] = {{960, 720}, {1920, 1080}, {1919, 1081}, {1280, 720},
                             {321, 241}, {200, 150},   {641, 480},   {100, 50}};
  const std::vector<std::vector<std::uint8_t>> frames = ChangedFrames();
  const PixelColours colours = TestColours();
  for (const PixelSize size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h);
    NearestScaler scaler;
    scaler.Resize(size);
    Canvas changes(size, 3);
    scaler.Paint(frames[0].data(), colours, kBlack, changes.Buffer(), true);
    for (std::size_t k = 1; k < frames.size(); ++k) {
      scaler.PaintChanges(frames[k].data(), frames[k - 1].data(), colours, changes.Buffer());
      Canvas whole(size, 3);
      scaler.Paint(frames[k].data(), colours, kBlack, whole.Buffer(), true);
      // Compares the whole memory, bars and padding included, not just the picture.
      ASSERT_EQ(changes.pixels, whole.pixels) << "frame " << k;
    }
  }
}

TEST(SdlNearestScaler, PaintingTheChangesTouchesOnlyTheirBlocks) {
  // One pixel changed: only its 3 x 3 or 3 x 4 block of a 960 x 720 picture is painted.
  const std::vector<std::uint8_t> before = TestFrame();
  std::vector<std::uint8_t> after = before;
  after[static_cast<std::size_t>(50 * kScreenWidth + 100)] ^= 1U;
  const PixelColours colours = TestColours();
  Canvas canvas({960, 720}, 0);
  NearestScaler scaler;
  scaler.Resize(canvas.size);
  scaler.PaintChanges(after.data(), before.data(), colours, canvas.Buffer());
  const std::vector<int> rows = NearestSourceTable(720, 200);
  int painted = 0;
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 960; ++x) {
      // The canvas was never painted in full, so whatever is no longer the marker was written by
      // PaintChanges.
      if (canvas.At(x, y) == kUntouched) continue;
      ++painted;
      EXPECT_EQ(x / 3, 100) << x << "," << y;
      EXPECT_EQ(rows[static_cast<std::size_t>(y)], 50) << x << "," << y;
      EXPECT_EQ(canvas.At(x, y), colours[after[static_cast<std::size_t>(50 * kScreenWidth + 100)]]);
    }
  }
  // The lower bound is needed because the checks in the loop would all pass if nothing had been
  // painted.
  EXPECT_GE(painted, 9);
  EXPECT_LE(painted, 12);
}

}  // namespace
}  // namespace newyear
