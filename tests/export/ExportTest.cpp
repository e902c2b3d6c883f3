// The renderer's picture policy: the show's colours, the show's timing, the
// enlargement, the file names, and whole renders read back with giflib and
// libpng and compared with the show's own frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ExportReadBack.h"
#include "core/scene/Palette.h"
#include "machine/Platform.h"
#include "export/Export.h"
#include "export/RawWriter.h"
#include "backends/headless/Render.h"
#include "support/KnownShowColours.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

// Frames 1..last of the show as the virtual machine presents them; index f is frame f.
const std::vector<std::vector<std::uint8_t>>& ShowFrames() {
  // clang-format off
  static const std::vector<std::vector<std::uint8_t>> frames = [] {
    // Index 0 holds an empty placeholder, because the show's frames are numbered from 1. Without
    // it each lookup by frame number would be off by one.
    std::vector<std::vector<std::uint8_t>> all(1);
    TestShow show;
    // The sink copies kFrameBytes bytes on each call, so the stored frames do not depend on the
    // buffer behind the pointer. Frames are stored in the order in which they are presented.
    show.platform.SetFrameSink(
        [&](const std::uint8_t* frame, std::int64_t) { all.emplace_back(frame, frame + kFrameBytes); });
    show.Start();
    // The highest frame looked up below is 240, at the end of the 230..240 render, so the run must
    // go at least that far.
    show.RunUntil(250);
    return all;
  }();
  // clang-format on
  return frames;
}

// The expected enlargement, written out pixel by pixel.
std::vector<std::uint8_t> Enlarged(const std::vector<std::uint8_t>& frame, int scale, bool aspect) {
  // This reference is worked out apart from Scaler so that the two can be compared. Multiplying
  // before dividing keeps the height whole: 200 rows at scale 1 give 200 * 6 / 5 = 240.
  const int width = kScreenWidth * scale;
  const int height = aspect ? kScreenHeight * scale * 6 / 5 : kScreenHeight * scale;
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(width * height));
  // With the aspect at scale 1, y = 0 and y = 1 both give row 0, y = 2 gives 10 / 6 = 1, and the
  // last row, y = 239, gives 1195 / 6 = 199, which is still inside the frame.
  for (int y = 0; y < height; ++y) {
    // With the aspect, output row y shows the frame row under its top edge.
    const int row = aspect ? y * 5 / (6 * scale) : y / scale;
    // Dividing x by the scale repeats a pixel sideways: at scale 3, x = 0..2 read column 0 and x =
    // 3..5 read column 1.
    for (int x = 0; x < width; ++x) out.push_back(frame[static_cast<std::size_t>(row * kScreenWidth + x / scale)]);
  }
  return out;
}

// Gives a test its own temporary folder. TearDown also runs after a failed ASSERT, so the folder
// is removed then too. GifRender and PngRender below are aliases of this class that only change
// the suite name.
class Folder : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = MakeTempFolder(); }
  void TearDown() override { RemoveTree(folder_); }
  std::string folder_;
};

// --- colours ---------------------------------------------------------------

TEST(ShowColours, TheExportersColoursAreThoseTheShowSetInItsStartUp) {
  const ColourTable& table = ShowColourTable();
  TestShow show;
  // Start alone has to set the palette; no run of the show follows before it is compared.
  show.Start();
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(table[i], EightBitColour(show.platform.PaletteState()[i])) << "entry " << i;
  }
  // Both sides of the loop above come from the program, so an error common to both would pass
  // there. This second check uses colours written down as constants.
  for (const KnownShowColour& known : kKnownShowColours) {
    EXPECT_EQ(table[known.index], known.colour) << "entry " << int{known.index};
  }
}

// --- timing ----------------------------------------------------------------

TEST(FrameTiming, EachFrameStaysUpFiveOrSixCentiseconds) {
  // The long run covers many positions of the rounding, since a tick is not a whole number of
  // centiseconds. The ASSERTs stop at the first bad frame instead of reporting thousands.
  for (std::int64_t k = 1; k <= 200000; ++k) {
    // Frames count from 1 and ticks from 0, so frame 1 starts with tick 0.
    ASSERT_EQ(FrameStartCentiseconds(k), TickStartCentiseconds(k - 1)) << "frame " << k;
    const int delay = FrameDelayCentiseconds(k);
    ASSERT_TRUE(delay == 5 || delay == 6) << "frame " << k << " delay " << delay;
  }
  // A tick lasts about 5.4925 cs. The first frame ends at 5.49, rounded to 5. The second ends at
  // 10.985, rounded to 11, and so stays up 11 - 5 = 6.
  EXPECT_EQ(FrameDelayCentiseconds(1), 5);  // 5.49 cs
  EXPECT_EQ(FrameDelayCentiseconds(2), 6);  // 10.98 cs
}

// Rounding has to be done on the running time, not on single delays. If 5.49 were rounded to 5 for
// each frame, 235 frames would last 1175 cs instead of 1291, and the picture would run ahead of
// the show.
TEST(FrameTiming, DelaysAddUpToTheShowsClock) {
  for (const std::int64_t frames : {1, 2, 100, 234, 235, 1000, 18207}) {
    std::int64_t sum = 0;
    for (std::int64_t k = 1; k <= frames; ++k) sum += FrameDelayCentiseconds(k);
    // The expected length comes straight from the timer ratio, 65536 / 1193182 seconds a tick, and
    // is rounded once at the end. For 235 frames that is 1290.75 cs, so 1291.
    const long double seconds = static_cast<long double>(frames) * 65536.0L / 1193182.0L;
    EXPECT_EQ(sum, std::llroundl(seconds * 100)) << frames << " frames";
  }
}

// --- enlargement -----------------------------------------------------------

struct ScaleCase {
  int scale;
  bool aspect;
  // The expected size is given as plain numbers and not computed from the scaler or from Enlarged.
  int width;
  int height;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << "scale " << c.scale << (c.aspect ? " aspect" : ""); }

class ScalerSizes : public ::testing::TestWithParam<ScaleCase> {};

// Checks the size, then the pixels against the independent reference, and last how often SourceRow
// picks each frame row. The last part shows which row is wrong when the spacing is uneven.
TEST_P(ScalerSizes, ReplicatesWholePixels) {
  const ScaleCase& c = GetParam();
  const Scaler scaler({c.scale, c.aspect});
  EXPECT_EQ(scaler.Width(), c.width);
  EXPECT_EQ(scaler.Height(), c.height);
  std::vector<std::uint8_t> frame(kFrameBytes);
  // Neighbouring columns differ by 3 and neighbouring rows by 11 (mod 256), so a shift by one
  // pixel either way changes the values.
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>((i % 320) * 3 + (i / 320) * 11);
  // The image starts out empty; Scale has to give it its size as well as its pixels.
  IndexedImage image;
  scaler.Scale(frame.data(), image);
  ASSERT_EQ(image.width, c.width);
  ASSERT_EQ(image.height, c.height);
  EXPECT_EQ(image.pixels, Enlarged(frame, c.scale, c.aspect));
  // Each frame row is repeated the same number of times, or, with the
  // aspect, 6 times per 5 rows as evenly as whole rows allow.
  std::vector<int> repeats(kScreenHeight, 0);
  for (int y = 0; y < image.height; ++y) ++repeats[static_cast<std::size_t>(scaler.SourceRow(y))];
  // Five frame rows are the smallest group that the 6:5 stretch turns into a whole number of
  // output rows at each scale. The 200 rows divide evenly into such groups, so row + 4 stays in
  // range.
  for (int row = 0; row < kScreenHeight; row += 5) {
    int group = 0;
    for (int r = row; r < row + 5; ++r) {
      const int n = repeats[static_cast<std::size_t>(r)];
      if (c.aspect) {
        // These are 6 * scale / 5 rounded down and up. At scale 2 they are 2 and 3, and the five
        // rows are shown 3, 2, 3, 2 and 2 times, 12 in all. At scale 5 both are 6.
        EXPECT_TRUE(n == 6 * c.scale / 5 || n == (6 * c.scale + 4) / 5) << "row " << r << " shown " << n;
      } else {
        EXPECT_EQ(n, c.scale) << "row " << r;
      }
      group += n;
    }
    // The rounding must even out within the group, or the error would build up down the picture.
    EXPECT_EQ(group, c.aspect ? 6 * c.scale : 5 * c.scale) << "rows " << row << ".." << row + 4;
  }
}

// Builds two cases for each scale, limits included, so a change of kMinScale or kMaxScale widens
// or narrows the test by itself.
std::vector<ScaleCase> AllScales() {
  std::vector<ScaleCase> cases;
  for (int s = kMinScale; s <= kMaxScale; ++s) {
    cases.push_back({s, false, 320 * s, 200 * s});
    cases.push_back({s, true, 320 * s, 240 * s});
  }
  return cases;
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
// The scale with the aspect suffix meets both rules. The outer param is GoogleTest's info object
// and the inner one the ScaleCase.
INSTANTIATE_TEST_SUITE_P(Scales, ScalerSizes, ::testing::ValuesIn(AllScales()), [](const auto& param) {
  return "Scale" + std::to_string(param.param.scale) + (param.param.aspect ? "Aspect" : "");
});

TEST(Scaler, NamedSizes) {
  EXPECT_EQ(Scaler({1, true}).Height(), 240);
  EXPECT_EQ(Scaler({5, true}).Width(), 1600);
  EXPECT_EQ(Scaler({5, true}).Height(), 1200);
  // 320x240: the first of every 5 rows is shown twice.
  const Scaler small({1, true});
  // Rows 0 and 5 appear twice: y = 5 gives 25 / 6 = 4, while y = 6 and y = 7 give 30 / 6 and 35 /
  // 6, both 5.
  const int expected[] = {0, 0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9};
  for (int y = 0; y < 12; ++y) EXPECT_EQ(small.SourceRow(y), expected[y]) << "row " << y;
  // 1600x1200: every row exactly 6 times.
  const Scaler exact({5, true});
  // At scale 5 the mapping y * 5 / 30 reduces to y / 6, so no rounding is left over.
  for (int y = 0; y < 1200; ++y) ASSERT_EQ(exact.SourceRow(y), y / 6) << "row " << y;
}

TEST(Scaler, RefusesScalesOutOfRange) {
  // Tries the values just outside both limits and a negative one. The constructor itself must
  // throw, before any size is worked out from the scale.
  for (const int scale : {kMinScale - 1, kMaxScale + 1, -3}) {
    EXPECT_THROW(Scaler({scale, false}), std::invalid_argument) << scale;
  }
}

// --- file names ------------------------------------------------------------

struct NameCase {
  const char* pattern;
  std::int64_t number;
  const char* name;
};

// A width is a minimum, so 12345 keeps its five digits under %04d. A precision pads with zeros and
// a width with spaces: %8.3d turns 4 into 004 with five spaces before it. A doubled percent sign
// comes out as one.
TEST(FramePattern, NamesFramesLikePrintf) {
  // clang-format off
  const NameCase cases[] = {
      {"shots/frame-%04d.png", 7, "shots/frame-0007.png"},
      {"frame-%04d.png", 12345, "frame-12345.png"},
      {"%d", 235, "235"},
      {"a%%b-%03i.png", 5, "a%b-005.png"},
      {"%x.png", 255, "ff.png"},
      {"%X.png", 171, "AB.png"},
      {"%#o.png", 8, "010.png"},
      {"%-4u|.png", 3, "3   |.png"},
      {"%+d.png", 3, "+3.png"},
      {"% d.png", 3, " 3.png"},
      {"%.3d.png", 4, "004.png"},
      {"%8.3d.png", 4, "     004.png"},
      {"100%%-%d%%.png", 9, "100%-9%.png"},
      {"frame-%d.png", 1000000000, "frame-1000000000.png"},
  };
  // clang-format on
  for (const NameCase& c : cases) {
    EXPECT_EQ(FramePattern::Parse(c.pattern).Format(c.number), c.name) << c.pattern;
  }
}

// The fault text is a fragment, so the rest of the message can be reworded without breaking the
// test.
struct BadPatternCase {
  const char* pattern;
  const char* fault;  // part of the message
};

// A frame name has one integer to print, so a pattern must use it exactly once. A doubled percent
// sign does not count: frame-%%d.png has no conversion, while %d%%%x has two. Widths and
// precisions above 255 are refused as well.
TEST(FramePattern, RefusesAnythingButOneIntegerConversion) {
  // clang-format off
  const BadPatternCase cases[] = {
      {"frame.png", "has no conversion"},
      {"", "has no conversion"},
      {"frame-%%d.png", "has no conversion"},
      {"%d-%d.png", "more than one conversion"},
      {"%04d/%04d.png", "more than one conversion"},
      {"%d%%%x", "more than one conversion"},
      {"%s.png", "'%s', which is not an integer one"},
      {"%f.png", "'%f', which is not an integer one"},
      {"%c.png", "'%c', which is not an integer one"},
      {"%n.png", "'%n', which is not an integer one"},
      {"%p.png", "'%p', which is not an integer one"},
      {"%04e.png", "'%04e', which is not an integer one"},
      {"%ld.png", "length modifier"},
      {"%lld.png", "length modifier"},
      {"%hhd.png", "length modifier"},
      {"%zu.png", "length modifier"},
      {"%*d.png", "'*'"},
      {"%.*d.png", "'*'"},
      {"frame-%", "incomplete conversion '%'"},
      {"frame-%04", "incomplete conversion '%04'"},
      {"%256d.png", "above 255"},
      {"%.1000d.png", "above 255"},
  };
  // clang-format on
  for (const BadPatternCase& c : cases) {
    // Caught by hand instead of with EXPECT_THROW, because the message is checked too. An
    // exception of another type is not caught here and fails the test.
    try {
      FramePattern::Parse(c.pattern);
      ADD_FAILURE() << "accepted '" << c.pattern << "'";
    } catch (const FramePatternError& e) {
      const std::string message = e.what();
      // The message must quote the whole pattern, so that the user sees which argument was
      // refused.
      EXPECT_NE(message.find(std::string("'") + c.pattern + "'"), std::string::npos) << message;
      EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
  }
}

// --- whole renders read back -----------------------------------------------

using GifRender = Folder;

TEST_F(GifRender, OneShowCycleIsExactFrameForFrame) {
  const std::string path = folder_ + "/cycle.gif";
  GifExport gif(path, {1, false}, ShowColourTable());
  // No Finish call follows, so the file has to be complete under its final name when RenderFrames
  // returns. The folder listing below also shows that no temporary file stays behind.
  RenderFrames({1, kShowCycleLastFrame}, {&gif});
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"cycle.gif"});

  const DecodedGif decoded = ReadGif(path);
  EXPECT_EQ(decoded.width, 320);
  EXPECT_EQ(decoded.height, 200);
  EXPECT_EQ(decoded.globalColourCount, 256);
  EXPECT_EQ(decoded.globalColours, ShowColourTable());
  EXPECT_EQ(decoded.loopExtensions, 1);
  // A loop count of 0 means repeat without end.
  EXPECT_EQ(decoded.loopCount, 0);
  // An ASSERT, because the loop below uses the picture number to index the other lists.
  ASSERT_EQ(decoded.pictures.size(), 235U);
  std::int64_t total = 0;
  std::set<int> indices;
  for (std::size_t k = 0; k < decoded.pictures.size(); ++k) {
    // Picture k of the file, counted from 0, is frame k + 1 of the show.
    ASSERT_EQ(decoded.pictures[k], ShowFrames()[k + 1]) << "frame " << k + 1;
    EXPECT_EQ(decoded.images[k].delay, FrameDelayCentiseconds(static_cast<std::int64_t>(k) + 1));
    total += decoded.images[k].delay;
    indices.insert(decoded.pictures[k].begin(), decoded.pictures[k].end());
  }
  // 235 * 65536 / 1193182 is 12.9075 seconds, or 1291 cs after rounding.
  EXPECT_EQ(total, 1291) << "235 ticks of 65536/1193182 s";
  // The show's indices only, so 255 is free to mean "unchanged".
  for (const int index : indices) EXPECT_TRUE(index == 0 || (index >= 100 && index <= 163)) << index;
  // The range check would also pass on frames holding nothing but 0, so one of the other indices
  // has to turn up.
  EXPECT_NE(indices.count(115), 0U);
}

TEST_F(GifRender, LaterFramesEnlargedAcrossTheReset) {
  struct Case {
    std::int64_t first;
    std::int64_t last;
    ScaleOptions scale;
  };
  // The first range runs past frame 235, where the cycle ends. The others start at frame 1 and in
  // the middle of the cycle, so first frames other than 1 are covered as well.
  for (const Case& c : {Case{230, 240, {2, true}}, Case{1, 3, {3, false}}, Case{17, 19, {8, true}}}) {
    SCOPED_TRACE("frames " + std::to_string(c.first) + ".." + std::to_string(c.last) + " scale " +
                 std::to_string(c.scale.scale) + (c.scale.aspect ? " aspect" : ""));
    const std::string path = folder_ + "/part.gif";
    GifExport gif(path, c.scale, ShowColourTable());
    RenderFrames({c.first, c.last}, {&gif});
    const DecodedGif decoded = ReadGif(path);
    EXPECT_EQ(decoded.width, 320 * c.scale.scale);
    EXPECT_EQ(decoded.height, (c.scale.aspect ? 240 : 200) * c.scale.scale);
    // Both ends of the range are rendered: 230..240 gives 11 pictures.
    ASSERT_EQ(decoded.pictures.size(), static_cast<std::size_t>(c.last - c.first + 1));
    for (std::size_t k = 0; k < decoded.pictures.size(); ++k) {
      const std::int64_t frame = c.first + static_cast<std::int64_t>(k);
      ASSERT_EQ(decoded.pictures[k],
                Enlarged(ShowFrames()[static_cast<std::size_t>(frame)], c.scale.scale, c.scale.aspect))
          << "frame " << frame;
      // The timing counts written frames: the first written frame starts at 0.
      EXPECT_EQ(decoded.images[k].delay, FrameDelayCentiseconds(static_cast<std::int64_t>(k) + 1));
    }
  }
}

using PngRender = Folder;

TEST_F(PngRender, EachFrameIsAnExactPalettisedFile) {
  struct Case {
    const char* name;
    ScaleOptions scale;
  };
  for (const Case& c :
       {Case{"plain", {1, false}}, Case{"scaled", {3, false}}, Case{"aspect", {1, true}}, Case{"exact", {5, true}}}) {
    SCOPED_TRACE(c.name);
    const std::string sub = folder_ + "/" + c.name;
    // A folder for each case keeps the listing below free of the files of earlier cases, which
    // have the same names.
    std::filesystem::create_directory(sub);
    PngExport png(FramePattern::Parse(sub + "/frame-%04d.png"), c.scale, ShowColourTable());
    // These frames lie on both sides of the cycle's last frame, 235. The file names carry the
    // show's frame number, unlike the GIF delays, which count from the first frame written.
    RenderFrames({233, 237}, {&png});
    EXPECT_EQ(FilesIn(sub), (std::vector<std::string>{"frame-0233.png", "frame-0234.png", "frame-0235.png",
                                                      "frame-0236.png", "frame-0237.png"}));
    for (std::int64_t frame = 233; frame <= 237; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      // One written zero is enough, because the numbers 233..237 have three digits and the pattern
      // pads to four.
      const DecodedPng decoded = ReadPng(sub + "/frame-0" + std::to_string(frame) + ".png");
      EXPECT_EQ(decoded.width, 320 * c.scale.scale);
      EXPECT_EQ(decoded.height, (c.scale.aspect ? 240 : 200) * c.scale.scale);
      EXPECT_EQ(decoded.bitDepth, 8);
      // Colour type 3 is PNG's palette type, so the file keeps the frame's indices instead of
      // converting them to RGB.
      EXPECT_EQ(decoded.colourType, 3);
      // The size must hold before std::equal, which walks the whole decoded palette and reads as
      // many entries from the table.
      ASSERT_EQ(decoded.palette.size(), 256U);
      const ColourTable colours = ShowColourTable();
      EXPECT_TRUE(std::equal(decoded.palette.begin(), decoded.palette.end(), colours.begin()));
      EXPECT_EQ(decoded.pixels, Enlarged(ShowFrames()[static_cast<std::size_t>(frame)], c.scale.scale, c.scale.aspect));
      // Without the aspect the file carries the 5:6 pixel shape instead.
      EXPECT_EQ(decoded.hasPhys, !c.scale.aspect);
      if (decoded.hasPhys) {
        // Six pixels across take the length of five down, so a pixel is taller than wide and
        // 320x200 is shown as 4:3. Unit 0 means that the numbers give only this ratio and no real
        // size.
        EXPECT_EQ(decoded.xPixelsPerUnit, 6U);
        EXPECT_EQ(decoded.yPixelsPerUnit, 5U);
        EXPECT_EQ(decoded.physUnit, 0);
      }
    }
  }
}

// One render feeds three outputs at once, so this also shows that no output disturbs the frame the
// next one gets.
TEST_F(PngRender, AllFormatsTogetherAgreeWithTheRawFrames) {
  RawWriter raw(folder_ + "/frames.raw");
  GifExport gif(folder_ + "/frames.gif", {1, false}, ShowColourTable());
  PngExport png(FramePattern::Parse(folder_ + "/f%d.png"), {1, false}, ShowColourTable());
  RenderFrames({40, 45}, {&raw, &gif, &png});
  std::ifstream in(folder_ + "/frames.raw", std::ios::binary);
  // The stream buffer iterators read unformatted bytes. Formatted reading would skip pixel values
  // that happen to be whitespace.
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The raw file is bare frames with no header, so frame k starts at byte k * kFrameBytes.
  ASSERT_EQ(bytes.size(), 6 * kFrameBytes);
  const DecodedGif decoded = ReadGif(folder_ + "/frames.gif");
  ASSERT_EQ(decoded.pictures.size(), 6U);
  for (std::size_t k = 0; k < 6; ++k) {
    const std::vector<std::uint8_t> rawFrame(bytes.begin() + static_cast<std::ptrdiff_t>(k * kFrameBytes),
                                             bytes.begin() + static_cast<std::ptrdiff_t>((k + 1) * kFrameBytes));
    // Ties the raw file to the show itself; the next two checks then compare the GIF and the PNG
    // with the raw frame.
    EXPECT_EQ(rawFrame, ShowFrames()[40 + k]);
    EXPECT_EQ(decoded.pictures[k], rawFrame) << "frame " << 40 + k;
    EXPECT_EQ(ReadPng(folder_ + "/f" + std::to_string(40 + k) + ".png").pixels, rawFrame) << "frame " << 40 + k;
  }
}

}  // namespace
}  // namespace newyear::testing
