// The computed numeral 2 and the three stored words as start-up leaves them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "support/TestShow.h"
#include "core/writing/PenPath.h"

namespace newyear::testing {
namespace {

// Checks the point lists that BuildPenPath puts into a Scene and the three glyph rows that a
// started TestShow holds. Both kinds of list count from 1 and keep their length apart from the
// points, so the loops run from 1 up to and including that length. The lists are held to known
// points, to a bounding box and to the step between neighbours, which Distance measures. The pen
// path tests need only a fresh Scene, while the glyph test must call Start before it reads the
// rows.
double Distance(const Point& a, const Point& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

TEST(PenPath, NinetyOnePointsAtTheirPlaces) {
  auto scene = std::make_unique<Scene>();
  BuildPenPath(*scene);
  const Scene& s = *scene;
  ASSERT_EQ(s.penPathCount, 91);
  EXPECT_EQ(s.random.Draws(), 0U) << "the pen path draws nothing from the random source";
  struct Known {
    std::int32_t index;
    Point point;
    const char* what;
  };
  // clang-format off
  const Known known[] = {
      {1, {8, 8}, "start of the upper bowl"},
      {7, {24, 0}, "top of the bowl"},
      {8, {27, 0}, "top of the bowl"},
      {9, {30, 0}, "top of the bowl"},
      {10, {33, 0}, "top of the bowl"},
      {11, {36, 0}, "top of the bowl"},
      {24, {59, 28}, "end of the first run, t just above 0 next"},
      {25, {59, 31}, "start of the second run"},
      {40, {30, 59}, "end of the upper bowl"},
      {41, {30, 60}, "start of the lower curve, not (29, 60) or (30, 59)"},
      {56, {0, 87}, "end of the lower curve"},
      {57, {0, 92}, "start of the stem"},
      {61, {0, 100}, "end of the stem"},
      {62, {2, 100}, "start of the base line"},
      {91, {60, 100}, "end of the base line"},
  };
  // clang-format on
  for (const Known& k : known) EXPECT_EQ(s.penPath[k.index], k.point) << "point " << k.index << ", " << k.what;
  // The stem goes down in twos: k = 1 is point 57 at (0, 92) and k = 5 is point 61 at (0, 100).
  // The cast is needed because braces refuse to narrow an int.
  for (std::int32_t k = 1; k <= 5; ++k) EXPECT_EQ(s.penPath[56 + k], (Point{0, static_cast<std::int16_t>(90 + 2 * k)}));
  // The base line begins at x = 2 because the stem already ends on (0, 100); beginning at 0 would
  // repeat that point.
  for (std::int32_t k = 1; k <= 30; ++k) {
    EXPECT_EQ(s.penPath[61 + k], (Point{static_cast<std::int16_t>(2 * k), 100}));
  }
}

TEST(PenPath, TracesAConnectedNumeral) {
  auto scene = std::make_unique<Scene>();
  BuildPenPath(*scene);
  const Scene& s = *scene;
  int minX = 1000, maxX = -1000, minY = 1000, maxY = -1000;
  for (std::int32_t k = 1; k <= s.penPathCount; ++k) {
    const Point& p = s.penPath[k];
    // The explicit int is needed because the running bound and the coordinate differ in type, and
    // std::min deduces only one.
    minX = std::min<int>(minX, p.x);
    maxX = std::max<int>(maxX, p.x);
    minY = std::min<int>(minY, p.y);
    maxY = std::max<int>(maxY, p.y);
    if (k > 1) {
      const Point& q = s.penPath[k - 1];
      EXPECT_NE(p, q) << "point " << k << " repeats its predecessor";
      EXPECT_GE(Distance(p, q), 1.0) << "point " << k;
      // The limit is met exactly where the lower curve joins the stem, from (0, 87) to (0, 92).
      EXPECT_LE(Distance(p, q), 5.0) << "point " << k;
    }
  }
  EXPECT_EQ(minX, 0);
  EXPECT_EQ(maxX, 60);
  EXPECT_EQ(minY, 0);
  EXPECT_EQ(maxY, 100);
  for (std::int32_t k = 92; k <= kPenPathCapacity; ++k) EXPECT_EQ(s.penPath[k], Point{});
}

TEST(PenPath, BuildingAgainStartsAfresh) {
  auto scene = std::make_unique<Scene>();
  BuildPenPath(*scene);
  std::vector<Point> first(scene->penPath.begin(), scene->penPath.begin() + 91);
  // Builds into the same scene, so a builder that appended would end with 182 points instead of
  // 91.
  BuildPenPath(*scene);
  EXPECT_EQ(scene->penPathCount, 91);
  EXPECT_EQ(std::vector<Point>(scene->penPath.begin(), scene->penPath.begin() + 91), first);
}

// What one glyph row must hold: its length, its inclusive bounding box and sample points paired
// with their 1-based index.
struct GlyphFacts {
  std::int32_t row;
  std::int32_t length;
  int minX, maxX, minY, maxY;
  std::vector<std::pair<std::int32_t, Point>> known;
};

TEST(Glyphs, StartUpCopiesTheThreeStoredWords) {
  TestShow show;
  show.Start();
  const Scene& s = *show.scene;
  // clang-format off
  const std::vector<GlyphFacts> glyphs = {
      {1, 32, 20, 44, 17, 52, {{1, {34, 29}}, {16, {24, 26}}, {17, {23, 28}}, {32, {37, 46}}}},
      {2, 142, 75, 213, 17, 52, {{1, {75, 41}}, {63, {143, 17}}, {100, {153, 44}}, {142, {213, 45}}}},
      {3, 147, 21, 151, 113, 148,
       {{1, {21, 117}}, {16, {47, 113}}, {17, {44, 114}}, {72, {64, 148}}, {147, {151, 120}}}},
  };
  // clang-format on
  for (const GlyphFacts& g : glyphs) {
    const Glyph& row = s.glyphs[g.row];
    // The length must hold before going on, since the loops below take g.length as their bound.
    ASSERT_EQ(s.glyphLengths[g.row], g.length);
    for (const auto& [index, point] : g.known) EXPECT_EQ(row[index], point) << "glyph " << g.row << " point " << index;
    int minX = 1000, maxX = -1000, minY = 1000, maxY = -1000;
    for (std::int32_t k = 1; k <= g.length; ++k) {
      const Point& p = row[k];
      minX = std::min<int>(minX, p.x);
      maxX = std::max<int>(maxX, p.x);
      minY = std::min<int>(minY, p.y);
      maxY = std::max<int>(maxY, p.y);
      if (k > 1) {
        EXPECT_NE(p, row[k - 1]) << "glyph " << g.row << " point " << k;
        EXPECT_GE(Distance(p, row[k - 1]), 1.0) << "glyph " << g.row << " point " << k;
        // A step of (3, 3), about 4.24, still passes, while (4, 2), about 4.47, does not.
        EXPECT_LE(Distance(p, row[k - 1]), 4.3) << "glyph " << g.row << " point " << k;
      }
    }
    EXPECT_EQ(minX, g.minX) << "glyph " << g.row;
    EXPECT_EQ(maxX, g.maxX) << "glyph " << g.row;
    EXPECT_EQ(minY, g.minY) << "glyph " << g.row;
    EXPECT_EQ(maxY, g.maxY) << "glyph " << g.row;
    // The rest of the row stays zero.
    for (std::int32_t k = g.length + 1; k <= kGlyphCapacity; ++k) ASSERT_EQ(row[k], Point{}) << "glyph " << g.row;
  }
  // Row 2 has 142 points, so 143 is the first slot past its end.
  EXPECT_EQ(s.glyphs[2][143], Point{});
}

}  // namespace
}  // namespace newyear::testing
