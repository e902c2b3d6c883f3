// The written number as the frames show it, once every writer has gone: for
// every digit in every place and every pair of neighbours, four figures and
// nothing apart from them, standing on one base line, reaching one height,
// the same room between each two, the group where 2000's stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/scene/Palette.h"
#include "core/writing/DigitFigures.h"
#include "core/writing/Year.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

using Pixel = std::pair<int, int>;

// The number's rows, between С новым above and годом below.
constexpr int kNumberTop = 44;
constexpr int kNumberBottom = 158;

// The number shimmers in the ten brightest entries of the green ramp. Three
// frames of the finale, before the sparkle, are taken together, so that a
// comet passing over the number in one of them hides nothing.
constexpr std::int64_t kFrames[] = {150, 165, 180};

std::set<Pixel> NumberInk(std::int32_t year) {
  TestShow show;
  show.Start(year);
  std::set<Pixel> ink;
  for (const std::int64_t frame : kFrames) {
    show.RunUntil(frame);
    const std::vector<std::uint8_t>& pixels = show.platform.LastFrame();
    for (int y = kNumberTop; y <= kNumberBottom; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const std::uint8_t color = pixels[static_cast<std::size_t>(x + kScreenWidth * y)];
        if (color >= kGreenRamp + 6 && color <= kGreenRamp + 15) ink.insert({x, y});
      }
    }
  }
  // A star twinkling through the same colours is not ink, unless the text covers it.
  const Scene& s = *show.scene;
  std::set<Pixel> text;
  for (std::int32_t k = 1; k <= s.textPixelCount; ++k) {
    if (!s.textPixels[k].lettering) text.insert({s.textPixels[k].x, s.textPixels[k].y});
  }
  for (std::int32_t k = 1; k <= s.starCount; ++k) {
    const Pixel star{s.stars[k].x, s.stars[k].y};
    if (text.count(star) == 0) ink.erase(star);
  }
  return ink;
}

struct Piece {
  int left = 1000, right = -1000, top = 1000, bottom = -1000;
  int pixels = 0;
};

// Pixels at most 3 apart in either direction (2 blank pixels between them)
// belong to one piece: the show's own 2 and zeros are written with gaps of
// that size between the marks of the nib. Pieces from the left.
std::vector<Piece> Pieces(std::set<Pixel> ink) {
  constexpr int kReach = 3;
  std::vector<Piece> pieces;
  while (!ink.empty()) {
    Piece piece;
    std::vector<Pixel> open{*ink.begin()};
    ink.erase(ink.begin());
    while (!open.empty()) {
      const Pixel p = open.back();
      open.pop_back();
      piece.left = std::min(piece.left, p.first);
      piece.right = std::max(piece.right, p.first);
      piece.top = std::min(piece.top, p.second);
      piece.bottom = std::max(piece.bottom, p.second);
      ++piece.pixels;
      for (int dx = -kReach; dx <= kReach; ++dx) {
        for (int dy = -kReach; dy <= kReach; ++dy) {
          const auto found = ink.find({p.first + dx, p.second + dy});
          if (found == ink.end()) continue;
          open.push_back(*found);
          ink.erase(found);
        }
      }
    }
    pieces.push_back(piece);
  }
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.left < b.left; });
  return pieces;
}

std::string Describe(const std::vector<Piece>& pieces) {
  std::string text;
  for (const Piece& p : pieces) {
    text += " [x " + std::to_string(p.left) + ".." + std::to_string(p.right) + ", y " + std::to_string(p.top) + ".." +
            std::to_string(p.bottom) + ", " + std::to_string(p.pixels) + " px]";
  }
  return text;
}

std::vector<int> Gaps(const std::vector<Piece>& pieces) {
  std::vector<int> gaps;
  for (std::size_t k = 1; k < pieces.size(); ++k) gaps.push_back(pieces[k].left - pieces[k - 1].right);
  return gaps;
}

int Spread(const std::vector<Piece>& pieces, int Piece::*edge) {
  int low = 1000, high = -1000;
  for (const Piece& p : pieces) {
    low = std::min(low, p.*edge);
    high = std::max(high, p.*edge);
  }
  return high - low;
}

// The measure itself, on the defined show: four pieces, 13, 7 and 7 columns
// apart, the number from column 54 to 271.
TEST(YearNumber, TheGreetingOf2000MeasuresAsItsFramesShowIt) {
  const std::vector<Piece> pieces = Pieces(NumberInk(kDefinedYear));
  ASSERT_EQ(pieces.size(), 4U) << Describe(pieces);
  EXPECT_EQ(Gaps(pieces), (std::vector<int>{13, 7, 7}));
  EXPECT_EQ(pieces.front().left, 54);
  EXPECT_EQ(pieces.back().right, 271);
  EXPECT_LE(Spread(pieces, &Piece::bottom), 2);
  EXPECT_LE(Spread(pieces, &Piece::top), 1);
}

class EachYear : public ::testing::TestWithParam<std::int32_t> {};

void ExpectFourEvenlySpacedFiguresWhere2000Stands(std::int32_t year) {
  const std::vector<Piece> pieces = Pieces(NumberInk(year));
  SCOPED_TRACE("year " + std::to_string(year) + ":" + Describe(pieces));
  ASSERT_EQ(pieces.size(), 4U);
  EXPECT_LE(Spread(pieces, &Piece::bottom), 2);
  EXPECT_LE(Spread(pieces, &Piece::top), 2);
  for (const int gap : Gaps(pieces)) EXPECT_EQ(gap, kDigitGap);
  // Centred where 2000's number is, columns 54..271.
  EXPECT_LE(std::abs(pieces.front().left + pieces.back().right - (54 + 271)), 1);
  // And none of them a sliver (the narrowest is the 1 of a narrow cell).
  for (const Piece& p : pieces) EXPECT_GE(p.right - p.left, 15);
}

TEST_P(EachYear, FourEvenlySpacedFiguresOnOneLineOfOneHeightWhere2000Stands) {
  ExpectFourEvenlySpacedFiguresWhere2000Stands(GetParam());
}

TEST(YearNumber, EverySeventhYearToo) {
  for (std::int32_t year = kFirstYear + 3; year <= kLastYear; year += 7) {
    if (year == kDefinedYear) continue;
    ExpectFourEvenlySpacedFiguresWhere2000Stands(year);
    if (::testing::Test::HasFailure()) break;  // one year's account is enough
  }
}

// Every digit in every place (1000 for the zeros, 1111 .. 9999), every pair of
// neighbours in every two places (a hundred years), and the years people
// type.
std::vector<std::int32_t> Years() {
  std::vector<std::int32_t> years{1000, 2026, 2027, 1970, 9012, 5678};
  for (std::int32_t d = 1; d <= 9; ++d) years.push_back(1111 * d);
  for (std::int32_t i = 0; i < 100; ++i) {
    // Places 2 and 3 run through all hundred pairs; the first place runs
    // through 1..9 beside each second digit, the last through 0..9 beside each third.
    const std::int32_t second = i / 10;
    const std::int32_t third = i % 10;
    const std::int32_t first = i % 9 + 1;
    const std::int32_t last = (second + 3 * third) % 10;
    years.push_back(1000 * first + 100 * second + 10 * third + last);
  }
  std::sort(years.begin(), years.end());
  years.erase(std::unique(years.begin(), years.end()), years.end());
  years.erase(std::remove(years.begin(), years.end(), kDefinedYear), years.end());
  return years;
}

INSTANTIATE_TEST_SUITE_P(Years, EachYear, ::testing::ValuesIn(Years()),
                         [](const ::testing::TestParamInfo<std::int32_t>& p) { return std::to_string(p.param); });

}  // namespace
}  // namespace newyear::testing
