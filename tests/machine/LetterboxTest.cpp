// The 4:3 picture rectangle in windows of every shape, the first window size,
// and the nearest-pixel tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "machine/Letterbox.h"

namespace newyear {
namespace {

// The computed side rounds to nearest and the bar before the picture rounds down. In 1000x700 the
// width is 933.3, so 933, with 33 pixels on the left and 34 on the right; in 642x1000 the height
// is 481.5, so 482.
TEST(Letterbox, RectangleForWindowShapes) {
  struct Case {
    const char* name;
    PixelSize window;
    PixelRect picture;
  };
  // clang-format off
  const Case cases[] = {
      {"the first window, 4:3", {960, 720}, {0, 0, 960, 720}},
      {"exact integer picture", {1600, 1200}, {0, 0, 1600, 1200}},
      {"16:9, bars left and right", {1280, 720}, {160, 0, 960, 720}},
      {"full HD", {1920, 1080}, {240, 0, 1440, 1080}},
      {"square, bars above and below", {800, 800}, {0, 100, 800, 600}},
      {"tall and narrow", {500, 700}, {0, 162, 500, 375}},
      {"odd bar split", {1001, 600}, {100, 0, 800, 600}},
      {"width rounds to nearest", {1000, 700}, {33, 0, 933, 700}},
      {"height rounds to nearest", {642, 1000}, {0, 259, 642, 482}},
      {"one pixel too wide", {641, 480}, {0, 0, 640, 480}},
      {"the bare frame size", {320, 200}, {26, 0, 267, 200}},
      {"a 1x1 window", {1, 1}, {0, 0, 1, 1}},
      {"a line", {1000, 1}, {499, 0, 1, 1}},
      {"no width", {0, 100}, {0, 0, 0, 0}},
      {"no height", {100, 0}, {0, 0, 0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(LetterboxRect(c.window), c.picture) << c.name;
  }
}

TEST(Letterbox, EveryWindowGetsACentredFittingFourToThree) {
  // Steps of 3 and 7 reach from 1 to 400 on both sides, so the windows include wide, tall and tiny
  // ones without trying every pair.
  for (int w = 1; w <= 400; w += 3) {
    for (int h = 1; h <= 400; h += 7) {
      const PixelRect r = LetterboxRect({w, h});
      SCOPED_TRACE(::testing::Message() << w << "x" << h);
      ASSERT_GE(r.x, 0);
      ASSERT_GE(r.y, 0);
      ASSERT_LE(r.x + r.w, w);
      ASSERT_LE(r.y + r.h, h);
      // Without this, a picture smaller than the window allows would pass the other checks.
      ASSERT_TRUE(r.w == w || r.h == h) << "one side fills the window";
      EXPECT_LE(std::abs((w - r.w - r.x) - r.x), 1) << "bars left and right differ by at most a pixel";
      EXPECT_LE(std::abs((h - r.h - r.y) - r.y), 1) << "bars above and below differ by at most a pixel";
      // 3w = 4h, within the rounding of the computed side to the nearest pixel.
      if (r.w > 1 && r.h > 1) {
        // Half a pixel of rounding is worth 3 here if the width was computed and 4 if the height
        // was: 642x482 gives 3852 - 3856 = -4.
        EXPECT_LE(std::abs(6 * r.w - 8 * r.h), 4);
      }
    }
  }
}

// The expected sizes follow nine tenths of the desktop, capped at 960x720: 740 high gives 666,
// hence 888 wide. Where that falls below 320x240 the margin is given up, and smaller desktops get
// the largest exact 4:3 that fits, 264x198 for 320x200.
TEST(Letterbox, InitialWindowSizeFitsTheDesktop) {
  struct Case {
    const char* name;
    PixelSize usable;
    PixelSize window;
  };
  // clang-format off
  const Case cases[] = {
      {"unknown desktop", {0, 0}, {960, 720}},
      {"full HD", {1920, 1050}, {960, 720}},
      {"1280x1024", {1280, 1024}, {960, 720}},
      {"just room for 960x720", {1067, 800}, {960, 720}},
      {"1024x768 with a panel", {1024, 740}, {888, 666}},
      {"800x600", {800, 600}, {720, 540}},
      {"a wide short desktop", {2560, 600}, {720, 540}},
      {"room for 320x240 but not its margin", {350, 260}, {320, 240}},
      {"a 320x200 screen", {320, 200}, {264, 198}},
      {"a tiny desktop", {200, 150}, {200, 150}},
      {"100x100", {100, 100}, {100, 75}},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(InitialWindowSize(c.usable), c.window) << c.name;
}

TEST(Letterbox, NearestTablesShowEachSourcePixelUnderItsCentre) {
  struct Case {
    int length;
    int source;
  };
  // 267 onto 320 is the one reduction; the others keep the size or enlarge, by whole factors and
  // by fractions.
  const Case cases[] = {{320, 320}, {960, 320}, {1600, 320}, {267, 320},  {1440, 320}, {200, 200},
                        {240, 200}, {720, 200}, {1080, 200}, {1200, 200}, {375, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.source << " pixels onto " << c.length);
    const std::vector<int> table = NearestSourceTable(c.length, c.source);
    // Must stop the test on failure, as front and back are undefined on an empty table.
    ASSERT_EQ(table.size(), static_cast<std::size_t>(c.length));
    EXPECT_EQ(table.front(), 0);
    EXPECT_EQ(table.back(), c.source - 1);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    std::vector<int> copies(static_cast<std::size_t>(c.source), 0);
    for (const int s : table) {
      // The range is asserted before the value is used as an index into copies.
      ASSERT_GE(s, 0);
      ASSERT_LT(s, c.source);
      ++copies[static_cast<std::size_t>(s)];
    }
    // Each source pixel is shown floor or ceil of the scale times (an enlargement shows them all).
    const int low = c.length / c.source;
    // 720 from 200 allows 3 or 4 copies, an exact 960 from 320 only 3, and the reduction 0 or 1.
    const int high = (c.length + c.source - 1) / c.source;
    for (int s = 0; s < c.source; ++s) {
      const int n = copies[static_cast<std::size_t>(s)];
      EXPECT_TRUE(n == low || n == high) << "source pixel " << s << " shown " << n << " times";
      // In a reduction some source pixels are not shown at all, so there is nothing to find under
      // their centres.
      if (c.length < c.source) continue;
      // The window pixel under the source pixel's centre shows it.
      const auto centre = static_cast<std::size_t>((2 * s + 1) * c.length / (2 * c.source));
      EXPECT_EQ(table[centre], s) << "source pixel " << s;
    }
  }
  // 320 -> 960 is exactly three each; 200 -> 720 repeats rows 3 or 4 times in the pattern 4,3,4,3,4.
  const std::vector<int> rows = NearestSourceTable(720, 200);
  // Five source rows fill 5 * 3.6 = 18 window rows, which is the sum of 4, 3, 4, 3 and 4.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), 0), 4);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), 1), 3);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), 2), 4);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), 3), 3);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), 4), 4);
  // A picture without width, as a window of zero size gives, yields an empty table.
  EXPECT_TRUE(NearestSourceTable(0, 320).empty());
}

}  // namespace
}  // namespace newyear
