// The PNG writer on its own: libpng's reader gets back 8-bit palettised
// images with the full colour table, the exact indices and, when asked, the
// pixel shape in pHYs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ExportReadBack.h"
#include "cli/OutputFile.h"
#include "export/PngWriter.h"

namespace newyear::testing {
namespace {

// Red falls, green rises and blue is scrambled, so entry 200 is (55, 200, 146). No two entries are
// alike and red never equals green, so a shifted table or swapped red and green shows up.
ColourTable TestColours() {
  ColourTable table{};
  for (int i = 0; i < 256; ++i) {
    table[static_cast<std::size_t>(i)] =
        Rgb{static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i ^ 0x5A)};
  }
  return table;
}

struct PngCase {
  const char* name;
  int width;
  int height;
  std::optional<PngPixelShape> shape;
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing case would be
// printed as raw bytes.
void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

class PngWriterRoundTrip : public ::testing::TestWithParam<PngCase> {
 protected:
  // GoogleTest builds a new fixture for each case, so each one starts with its own folder and the
  // file listings see nothing from another.
  void SetUp() override { folder_ = MakeTempFolder(); }
  void TearDown() override { RemoveTree(folder_); }
  std::string folder_;
};

TEST_P(PngWriterRoundTrip, ReadsBackExactly) {
  const PngCase& c = GetParam();
  IndexedImage image(c.width, c.height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // Pixels 0, 1 and 7 get 0, 97 and 168. The i / 7 term keeps the pattern from repeating every
    // 256 pixels, which could hide misplaced rows.
    image.pixels[i] = static_cast<std::uint8_t>((i * 97 + i / 7) & 0xFF);
  }
  const std::string path = folder_ + "/out.png";
  PngWriter(TestColours(), c.shape).WriteFile(path, image);
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"out.png"});

  const DecodedPng png = ReadPng(path);
  EXPECT_EQ(png.width, c.width);
  EXPECT_EQ(png.height, c.height);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.colourType, 3) << "palettised";
  // This has to stop the test on a mismatch: std::equal below walks the palette's length and would
  // run past the 256 colours if it were longer.
  ASSERT_EQ(png.palette.size(), 256U);
  const ColourTable colours = TestColours();
  EXPECT_TRUE(std::equal(png.palette.begin(), png.palette.end(), colours.begin()));
  EXPECT_FALSE(png.hasTransparency);
  EXPECT_EQ(png.pixels, image.pixels);
  // Checks both ways: the chunk is there when a shape was given and absent when none was.
  EXPECT_EQ(png.hasPhys, c.shape.has_value());
  if (c.shape) {
    EXPECT_EQ(png.xPixelsPerUnit, c.shape->xPixelsPerUnit);
    EXPECT_EQ(png.yPixelsPerUnit, c.shape->yPixelsPerUnit);
    EXPECT_EQ(png.physUnit, 0) << "unit unknown: only the ratio counts";
  }
}

INSTANTIATE_TEST_SUITE_P(Images, PngWriterRoundTrip,
                         ::testing::Values(PngCase{"Screen", 320, 200, PngPixelShape{6, 5}},
                                           PngCase{"ScreenWithoutShape", 320, 200, std::nullopt},
                                           PngCase{"OnePixel", 1, 1, PngPixelShape{6, 5}},
                                           PngCase{"TallAndNarrow", 3, 517, std::nullopt},
                                           PngCase{"Large", 2560, 1920, std::nullopt}),
                         [](const auto& param) { return std::string(param.param.name); });

class PngWriterFiles : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = MakeTempFolder(); }
  void TearDown() override { RemoveTree(folder_); }
  std::string folder_;
};

TEST_F(PngWriterFiles, AnUnwritableFolderFailsAndLeavesNothing) {
  // The temporary stream closes at the end of the statement, so the file exists before the loop
  // uses it as a parent folder.
  std::ofstream(folder_ + "/blocker") << "a file where a folder should be";
  for (const std::string& path : {folder_ + "/missing/out.png", folder_ + "/blocker/out.png"}) {
    SCOPED_TRACE(path);
    try {
      PngWriter(TestColours(), std::nullopt).WriteFile(path, IndexedImage(4, 4));
      // Reached only if WriteFile returns; an exception of another type passes the catch and
      // GoogleTest reports it as a failure.
      ADD_FAILURE() << "no error";
    } catch (const OutputError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"blocker"});
  }
}

TEST_F(PngWriterFiles, ReplacesAnOlderFileWhole) {
  const std::string path = folder_ + "/out.png";
  std::ofstream(path) << "an older file";
  IndexedImage image(5, 4);
  // Index 3 is the fourth pixel of the first row, the picture being five wide.
  image.pixels[3] = 200;
  PngWriter(TestColours(), std::nullopt).WriteFile(path, image);
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"out.png"});
  EXPECT_EQ(ReadPng(path).pixels, image.pixels);
}

}  // namespace
}  // namespace newyear::testing
