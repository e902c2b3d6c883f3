// PNG files made on several threads: each file holds its own frame, scaled,
// whatever the number of threads and however many frames wait; a file that
// cannot be opened is refused when its frame comes in, and earlier files stay.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ExportReadBack.h"
#include "cli/OutputFile.h"
#include "export/ParallelPng.h"
#include "machine/Platform.h"

namespace newyear::testing {
namespace {

ColourTable Greys() {
  ColourTable table{};
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    table[static_cast<std::size_t>(i)] = Rgb{v, v, v};
  }
  return table;
}

std::vector<std::uint8_t> FrameNumbered(int n) {
  std::vector<std::uint8_t> frame(kFrameBytes);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>((i * 31 + i / 320 * 7 + static_cast<std::size_t>(n) * 13) & 0xFF);
  return frame;
}

class ParallelPng : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override { folder_ = MakeTempFolder(); }
  void TearDown() override { RemoveTree(folder_); }
  std::string folder_;
};

TEST_P(ParallelPng, EachFileHoldsItsOwnFrame) {
  const ScaleOptions scale{2, true};
  constexpr int kFiles = 40;  // more than the frames held at once for any thread count here
  {
    ParallelPngFiles files(PngWriter(Greys(), std::nullopt), scale, GetParam());
    for (int n = 1; n <= kFiles; ++n) files.Add(folder_ + "/f" + std::to_string(n) + ".png", FrameNumbered(n).data());
    files.Finish();
  }
  EXPECT_EQ(FilesIn(folder_).size(), static_cast<std::size_t>(kFiles));
  const Scaler scaler(scale);
  for (int n = 1; n <= kFiles; ++n) {
    IndexedImage want;
    scaler.Scale(FrameNumbered(n).data(), want);
    const DecodedPng png = ReadPng(folder_ + "/f" + std::to_string(n) + ".png");
    ASSERT_EQ(png.width, want.width);
    ASSERT_EQ(png.height, want.height);
    ASSERT_EQ(png.pixels, want.pixels) << "file " << n << " with " << GetParam() << " threads";
  }
}

TEST_P(ParallelPng, AFileThatCannotBeOpenedIsRefusedAtItsFrame) {
  ParallelPngFiles files(PngWriter(Greys(), std::nullopt), ScaleOptions{1, false}, GetParam());
  files.Add(folder_ + "/a.png", FrameNumbered(1).data());
  EXPECT_THROW(files.Add(folder_ + "/missing/b.png", FrameNumbered(2).data()), OutputError);
  files.Finish();
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"a.png"});
}

TEST_P(ParallelPng, FilesNotFinishedAreNotLeftBehind) {
  {
    ParallelPngFiles files(PngWriter(Greys(), std::nullopt), ScaleOptions{1, false}, GetParam());
    files.Add(folder_ + "/a.png", FrameNumbered(1).data());
    files.Add(folder_ + "/b.png", FrameNumbered(2).data());
  }  // dropped before Finish, as when another output fails
  for (const std::string& name : FilesIn(folder_)) EXPECT_NE(name.substr(name.size() - 4), ".png") << name;
  EXPECT_TRUE(FilesIn(folder_).empty());
}

INSTANTIATE_TEST_SUITE_P(Threads, ParallelPng, ::testing::Values(1U, 3U, 16U));

}  // namespace
}  // namespace newyear::testing
