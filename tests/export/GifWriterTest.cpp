// The GIF writer on its own: what giflib's decoder reads back is exactly
// what was written, image for image, with the delays, the loop and the
// colour table asked for, however the images change.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "ExportReadBack.h"
#include "export/GifWriter.h"

namespace newyear::testing {
namespace {

// Red equals the index, so no two entries are alike, and the three channels follow different
// rules. Entry 1 is (1, 254, 7), so shifted entries or swapped channels show up.
ColourTable TestColours() {
  ColourTable table{};
  for (int i = 0; i < 256; ++i) {
    table[static_cast<std::size_t>(i)] = Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                             static_cast<std::uint8_t>((i * 7) & 0xFF)};
  }
  return table;
}

// A picture of mostly sky (0) with scattered "stars" from a seed.
IndexedImage Sky(int width, int height, unsigned seed, int stars) {
  IndexedImage image(width, height);
  // The standard fixes the sequence of mt19937 for a given seed, so a case builds the same picture
  // on each run and platform.
  std::mt19937 random(seed);
  for (int s = 0; s < stars; ++s) {
    // Star values lie in 100..163, which keeps them clear of the spare index 255. Two stars may
    // fall on the same pixel, so the count is an upper limit.
    image.pixels[random() % image.pixels.size()] = static_cast<std::uint8_t>(100 + random() % 64);
  }
  return image;
}

struct SequenceCase {
  const char* name;
  int width;
  int height;
  // The index a writer may use for "unchanged" pixels, or nothing if the writer gets none.
  std::optional<std::uint8_t> spareIndex;
  // A function instead of finished pictures, so that they are built when the test runs and not
  // when the cases are registered.
  std::function<std::vector<IndexedImage>()> images;
};

std::vector<IndexedImage> Repeated(const IndexedImage& image, int count) {
  return std::vector<IndexedImage>(static_cast<std::size_t>(count), image);
}

// The order matters: ASpareIndexMakesSparseChangesSmaller picks its case by position, number 6.
// Put new cases at the end, or change that index too.
std::vector<SequenceCase> SequenceCases() {
  return {
      {"SingleImage", 320, 200, 255, [] { return std::vector<IndexedImage>{Sky(320, 200, 1, 300)}; }},
      {"IdenticalImages", 320, 200, 255, [] { return Repeated(Sky(320, 200, 2, 300), 4); }},
      {"OnePixelAtEachCorner", 320, 200, 255,
       [] {
         std::vector<IndexedImage> images{Sky(320, 200, 3, 200)};
         // Each picture is copied from the one before it, so two neighbours differ in exactly one
         // pixel and the stored rectangle should shrink to 1x1, even at the far edges.
         for (const auto& [x, y] : {std::pair{0, 0}, {319, 0}, {0, 199}, {319, 199}, {160, 100}}) {
           IndexedImage next = images.back();
           // XOR with a nonzero value changes the pixel whatever it held: sky 0 becomes 85.
           next.pixels[static_cast<std::size_t>(y * 320 + x)] ^= 0x55;
           images.push_back(next);
         }
         return images;
       }},
      {"EveryPixelChanges", 64, 48, 255,
       [] {
         std::vector<IndexedImage> images;
         for (int k = 0; k < 4; ++k) {
           IndexedImage image(64, 48);
           for (std::size_t i = 0; i < image.pixels.size(); ++i) {
             // One picture to the next adds 17 modulo 251, which changes each pixel. The values
             // stay within 0..250 and so do not touch the spare index.
             image.pixels[i] = static_cast<std::uint8_t>((i * 31 + static_cast<std::size_t>(k) * 17) % 251);
           }
           images.push_back(image);
         }
         return images;
       }},
      {"ChangedPixelsUseTheSpareIndex", 80, 50, 255,
       [] {
         std::vector<IndexedImage> images{Sky(80, 50, 4, 100)};
         IndexedImage next = images.back();
         // In an 80-pixel row, pixel 123 is column 43 of row 1 and pixel 2000 is column 0 of row
         // 25. The changed rectangle therefore starts at column 0, row 1, and measures 44x25. Here
         // 255 is a real colour and must not be read as "unchanged".
         next.pixels[123] = 255;
         next.pixels[2000] = 7;
         images.push_back(next);
         next.pixels[123] = 0;  // and back
         images.push_back(next);
         return images;
       }},
      {"WithoutASpareIndex", 120, 90, std::nullopt,
       [] {
         std::vector<IndexedImage> images;
         // Separate seeds give unrelated skies, so the changes are spread over the picture without
         // a spare index to mark what stays.
         for (unsigned k = 0; k < 5; ++k) images.push_back(Sky(120, 90, 10 + k, 150));
         return images;
       }},
      {"SparseChangesOnANoisySky", 320, 200, 255,
       [] {
         std::vector<IndexedImage> images{Sky(320, 200, 5, 5000)};
         std::mt19937 random(6);
         // At most 40 of 64,000 pixels change from one picture to the next, but they are
         // scattered, so the rectangle also takes in many unchanged ones. The new values stay
         // below 200.
         for (int k = 0; k < 12; ++k) {
           IndexedImage next = images.back();
           for (int c = 0; c < 40; ++c) {
             next.pixels[random() % next.pixels.size()] = static_cast<std::uint8_t>(random() % 200);
           }
           images.push_back(next);
         }
         return images;
       }},
      {"BackAndForth", 40, 30, 255,
       [] {
         const IndexedImage a = Sky(40, 30, 7, 60);
         const IndexedImage b = Sky(40, 30, 8, 60);
         // The repeated b is an unchanged picture between changed ones, and the returns to a show
         // that differences are taken from the last picture and not from the first.
         return std::vector<IndexedImage>{a, b, a, b, b, a};
       }},
      {"OnePixelPicture", 1, 1, 255,
       [] {
         IndexedImage a(1, 1);
         IndexedImage b(1, 1);
         b.pixels[0] = 9;
         // The smallest picture goes through a change, a repeat and a change back, where the
         // rectangle has no room to shrink.
         return std::vector<IndexedImage>{a, b, b, a};
       }},
  };
}

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class GifWriterSequence : public ::testing::TestWithParam<SequenceCase> {
 protected:
  void SetUp() override { folder_ = MakeTempFolder(); }
  void TearDown() override { RemoveTree(folder_); }
  std::string folder_;
};

TEST_P(GifWriterSequence, ReadsBackExactlyWithDelaysLoopAndColours) {
  const SequenceCase& c = GetParam();
  const std::vector<IndexedImage> images = c.images();
  GifAnimation animation{c.width, c.height, TestColours(), c.spareIndex};
  const std::string path = folder_ + "/out.gif";
  std::vector<int> delays;
  // Kept outside the block, because the writer is gone by the time the file size is compared.
  std::uint64_t bytes = 0;
  {
    GifWriter writer(path, animation);
    for (std::size_t k = 0; k < images.size(); ++k) {
      // The delays run 3, 4, 5, 6 and start again, so a delay stored with the neighbouring image
      // would be noticed.
      delays.push_back(static_cast<int>(3 + k % 4));
      writer.WriteImage(images[k], delays.back());
    }
    // The file takes its final name only in Finish, so nobody can pick up a half-written GIF under
    // that name.
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing under the final name before Finish";
    writer.Finish();
    bytes = writer.BytesWritten();
  }
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"out.gif"});
  EXPECT_EQ(std::filesystem::file_size(path), bytes);

  const DecodedGif gif = ReadGif(path);
  EXPECT_EQ(gif.version, "GIF89a");
  EXPECT_EQ(gif.width, c.width);
  EXPECT_EQ(gif.height, c.height);
  EXPECT_EQ(gif.globalColourCount, 256);
  EXPECT_EQ(gif.globalColours, animation.colours);
  EXPECT_EQ(gif.loopExtensions, 1);
  EXPECT_EQ(gif.loopCount, 0) << "0 repeats forever";
  ASSERT_EQ(gif.pictures.size(), images.size());
  for (std::size_t k = 0; k < images.size(); ++k) {
    SCOPED_TRACE("image " + std::to_string(k + 1));
    EXPECT_EQ(gif.pictures[k], images[k].pixels);
    const GifImageInfo& info = gif.images[k];
    EXPECT_EQ(info.delay, delays[k]);
    // Disposal 1 leaves the picture standing. Later images store just the changed rectangle, so
    // everything around it must still be there.
    EXPECT_EQ(info.disposal, 1) << "do not dispose";
    // A spare index is a permission and not a duty: an image may go without transparency, but if
    // it uses it, it must be the index asked for.
    if (info.transparentIndex >= 0) {
      EXPECT_EQ(info.transparentIndex, *c.spareIndex);
    }
    if (k == 0) {
      EXPECT_EQ(info.left, 0);
      EXPECT_EQ(info.top, 0);
      EXPECT_EQ(info.width, c.width);
      EXPECT_EQ(info.height, c.height);
      // The reader reports -1 for an image without transparency.
      EXPECT_EQ(info.transparentIndex, -1) << "the first image is drawn on nothing";
    } else {
      // Every change lies inside the stored rectangle, which is no larger than needed.
      int top = c.height, bottom = -1, left = c.width, right = -1;
      // The bounds start inside out, so the first changed pixel sets all four. If nothing changed,
      // bottom is still -1, which the test after the loop relies on.
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          const std::size_t at = static_cast<std::size_t>(y * c.width + x);
          if (images[k].pixels[at] != images[k - 1].pixels[at]) {
            top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
          }
        }
      }
      if (bottom < 0) {
        // The writer has to store an image even when nothing changed, since the picture's delay
        // hangs on it. One pixel is the least it can take; its place is left open.
        EXPECT_EQ(info.width * info.height, 1) << "an unchanged picture takes one pixel";
      } else {
        EXPECT_EQ(info.left, left);
        EXPECT_EQ(info.top, top);
        // Both edges belong to the rectangle, hence the + 1: a single change in column 319 has
        // left = right = 319 and width 1.
        EXPECT_EQ(info.width, right - left + 1);
        EXPECT_EQ(info.height, bottom - top + 1);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, GifWriterSequence, ::testing::ValuesIn(SequenceCases()),
                         [](const auto& param) { return std::string(param.param.name); });

class GifWriterFiles : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = MakeTempFolder(); }
  void TearDown() override { RemoveTree(folder_); }
  std::string folder_;
};

TEST_F(GifWriterFiles, ASpareIndexMakesSparseChangesSmaller) {
  const std::vector<IndexedImage> images = SequenceCases()[6].images();  // SparseChangesOnANoisySky
  // Writes the same pictures under a given name and returns the file's byte count with the number
  // of images that use transparency. Finish must come before ReadGif, as the file does not exist
  // under its name until then.
  auto write = [&](std::optional<std::uint8_t> spare, const std::string& name) {
    GifWriter writer(folder_ + "/" + name, GifAnimation{320, 200, TestColours(), spare});
    for (const IndexedImage& image : images) writer.WriteImage(image, 5);
    writer.Finish();
    int transparent = 0;
    for (const GifImageInfo& info : ReadGif(folder_ + "/" + name).images) transparent += info.transparentIndex >= 0;
    return std::pair{writer.BytesWritten(), transparent};
  };
  const auto [withSpare, transparentImages] = write(255, "spare.gif");
  const auto [without, noTransparent] = write(std::nullopt, "plain.gif");
  EXPECT_EQ(noTransparent, 0);
  EXPECT_GT(transparentImages, 0);
  // Marking unchanged pixels with one index turns the noise between the changes into long runs,
  // which LZW packs better. The last check makes sure that both files still show the same
  // pictures.
  EXPECT_LT(withSpare, without);
  EXPECT_EQ(ReadGif(folder_ + "/spare.gif").pictures, ReadGif(folder_ + "/plain.gif").pictures);
}

TEST_F(GifWriterFiles, AChangedPixelWithTheSpareIndexIsStoredOpaque) {
  IndexedImage a = Sky(50, 40, 9, 500);
  IndexedImage b = a;
  // Sky makes no 255, so this pixel is sure to differ from the one in a.
  b.pixels[77] = 255;
  GifWriter writer(folder_ + "/out.gif", GifAnimation{50, 40, TestColours(), 255});
  writer.WriteImage(a, 5);
  writer.WriteImage(b, 5);
  writer.Finish();
  const DecodedGif gif = ReadGif(folder_ + "/out.gif");
  ASSERT_EQ(gif.images.size(), 2U);
  // The one changed pixel has the spare index as its colour. Stored as transparent, it would let
  // the old pixel show through, so this image must do without transparency.
  EXPECT_EQ(gif.images[1].transparentIndex, -1);
  EXPECT_EQ(gif.pictures.back(), b.pixels);
}

TEST_F(GifWriterFiles, AnUnwritableFolderFailsAndLeavesNothing) {
  // The two paths fail for different reasons: one folder does not exist, and the other name
  // belongs to a plain file.
  for (const std::string& path : {folder_ + "/missing/out.gif", folder_ + "/blocker/out.gif"}) {
    SCOPED_TRACE(path);
    std::FILE* blocker = std::fopen((folder_ + "/blocker").c_str(), "w");  // a file where a folder should be
    ASSERT_NE(blocker, nullptr);
    std::fclose(blocker);
    try {
      // The constructor has to fail already, so a bad path is reported before any picture is made.
      GifWriter writer(path, GifAnimation{10, 10, TestColours(), 255});
      ADD_FAILURE() << "no error";
    } catch (const OutputError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"blocker"});
  }
}

// Leaving the block without Finish is what happens when an error unwinds the stack. The destructor
// must then clear away what was written so far.
TEST_F(GifWriterFiles, AnUnfinishedWriterLeavesNothing) {
  {
    GifWriter writer(folder_ + "/out.gif", GifAnimation{10, 10, TestColours(), 255});
    writer.WriteImage(IndexedImage(10, 10), 5);
  }
  EXPECT_TRUE(FilesIn(folder_).empty());
}

TEST_F(GifWriterFiles, RefusesMisfitImagesAndDelays) {
  GifWriter writer(folder_ + "/out.gif", GifAnimation{10, 10, TestColours(), 255});
  EXPECT_THROW(writer.WriteImage(IndexedImage(10, 11), 5), std::invalid_argument);
  EXPECT_THROW(writer.WriteImage(IndexedImage(10, 10), -1), std::invalid_argument);
  // GIF stores the delay in 16 bits, so 65535 is the largest that fits; 65536 would wrap to 0.
  EXPECT_THROW(writer.WriteImage(IndexedImage(10, 10), 65536), std::invalid_argument);
  // The three refused calls must not count as images, so the writer is still empty here.
  EXPECT_THROW(writer.Finish(), std::logic_error) << "an animation needs an image";
}

}  // namespace
}  // namespace newyear::testing
