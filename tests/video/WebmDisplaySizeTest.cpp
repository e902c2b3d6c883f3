// The WebM display-size fix on heads of files built here: the muxer's
// rounded display width and its height found among other bytes and written
// over with a size of exactly the pixels' shape, within the bytes each
// number has; nothing where the shape is square or a number is missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "video/WebmDisplaySize.h"

namespace newyear::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An unsigned EBML element with a two-byte id, its value in `length` bytes.
Bytes Element(unsigned id, std::uint64_t value, std::size_t length) {
  Bytes out{static_cast<std::uint8_t>(id >> 8U), static_cast<std::uint8_t>(id & 0xFFU),
            static_cast<std::uint8_t>(0x80U | length)};
  for (std::size_t b = 0; b < length; ++b) out.push_back(static_cast<std::uint8_t>(value >> (8 * (length - 1 - b))));
  return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

constexpr unsigned kWidthId = 0x54B0;
constexpr unsigned kHeightId = 0x54BA;
const Bytes kBefore = {0x1A, 0x45, 0xDF, 0xA3, 0x9F, 0x42, 0x86, 0x81, 0x01, 0xB0, 0x81, 0x00};

struct Case {
  const char* name;
  Bytes head;
  int width;
  int height;
  Ratio shape;
  std::vector<BytePatch> want;
};

TEST(WebmDisplaySize, TheExactShapeWithinTheMuxersBytes) {
  const std::size_t at = kBefore.size();
  // clang-format off
  const Case cases[] = {
      {"320x200 at 5:6: the width kept, the height widened",
       Join({kBefore, Element(kWidthId, 267, 2), Element(kHeightId, 200, 1)}), 320, 200, {5, 6},
       {{at + 3, {0x01, 0x40}}, {at + 8, {240}}}},
      {"the height first", Join({kBefore, Element(kHeightId, 400, 2), Element(kWidthId, 533, 2)}), 640, 400, {5, 6},
       {{at + 8, {0x02, 0x80}}, {at + 3, {0x01, 0xE0}}}},
      {"tall pixels in one byte each: the nearest smaller size of the shape (20:27)",
       Join({kBefore, Element(kWidthId, 160, 1), Element(kHeightId, 216, 1)}), 320, 216, {1, 2},
       {{at + 3, {180}}, {at + 7, {243}}}},
      {"another width before the muxer's is passed over",
       Join({kBefore, Element(kWidthId, 300, 2), Element(kWidthId, 267, 2), Element(kHeightId, 200, 1)}), 320, 200,
       {5, 6}, {{at + 8, {0x01, 0x40}}, {at + 13, {240}}}},
      {"square pixels", Join({kBefore, Element(kWidthId, 320, 2), Element(kHeightId, 200, 1)}), 320, 200, {1, 1}, {}},
      {"no display height", Join({kBefore, Element(kWidthId, 267, 2)}), 320, 200, {5, 6}, {}},
      {"a width the muxer did not write", Join({kBefore, Element(kWidthId, 266, 2), Element(kHeightId, 200, 1)}), 320,
       200, {5, 6}, {}},
      {"the head ends inside the height", Join({kBefore, Element(kWidthId, 267, 2), Bytes{0x54, 0xBA, 0x82, 0x00}}),
       320, 200, {5, 6}, {}},
      {"no shape", Join({kBefore, Element(kWidthId, 267, 2), Element(kHeightId, 200, 1)}), 320, 200, {0, 1}, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<BytePatch> got = ExactDisplaySize(c.head, c.width, c.height, c.shape);
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].offset, c.want[k].offset) << "patch " << k;
      EXPECT_EQ(got[k].bytes, c.want[k].bytes) << "patch " << k;
    }
  }
}

}  // namespace
}  // namespace newyear::testing
