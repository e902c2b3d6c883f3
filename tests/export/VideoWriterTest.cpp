// The video writer, read back with FFmpeg's own decoders: each container
// with its codec, every picture at its tick, the lossless one exact, and the
// sizes and destinations it refuses, with no file left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/headless/Render.h"
#include "ExportReadBack.h"
#include "VideoReadBack.h"
#include "export/Export.h"
#include "export/VideoModule.h"
#include "export/VideoWriter.h"

namespace newyear::testing {
namespace {

// The build's module: the tests do not live beside it as the programs do.
const VideoModule* Module() { return &LoadVideoModule(NEWYEAR_VIDEO_MODULE); }

constexpr int kBlock = 8;  // each test pixel becomes kBlock x kBlock video pixels

// A small frame that changes every picture: bands of the show's colours,
// black among them, shifted by one band per picture.
IndexedImage TestFrame(int width, int height, int k) {
  IndexedImage frame(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Bands run diagonally, 3 pixels wide and 2 high. At x = 10, y = 7, k = 2 the band is 3 + 3
      // + 2 = 8, giving index 108; band 64 gives index 0, so the 65 bands cover each drawn index
      // once.
      const int band = (x / 3 + y / 2 + k) % 65;
      frame.Row(y)[x] = static_cast<std::uint8_t>(band == 64 ? 0 : 100 + band);
    }
  }
  return frame;
}

// Repeats each pixel as a factor x factor block: with factor 8, output columns 8 to 15 all come
// from column 1.
IndexedImage Enlarge(const IndexedImage& frame, int factor) {
  IndexedImage out(frame.width * factor, frame.height * factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) out.Row(y)[x] = frame.Row(y / factor)[x / factor];
  }
  return out;
}

// Pictures of width x height, each pixel enlarged `scale` times.
VideoSettings Settings(VideoFormat format, int width, int height, int scale = 1) {
  VideoSettings settings;
  settings.format = format;
  settings.sourceWidth = width;
  settings.sourceHeight = height;
  settings.scale = {scale, false};
  settings.colours = ShowColourTable();
  settings.timeBase = kTickSeconds;
  settings.pixelShape = {5, 6};
  return settings;
}

struct FormatCase {
  const char* name;
  const char* file;
  const char* codec;
  const char* pixelFormat;
  bool lossless;
  double timeTolerance;  // seconds: MP4 keeps the tick exactly, Matroska whole milliseconds
};

// Each test gets an empty folder of its own, so listing it shows exactly what the writer left
// there. TearDown also runs after a fatal assertion.
class VideoFormats : public ::testing::TestWithParam<FormatCase> {
 protected:
  void SetUp() override { folder_ = MakeTempFolder(); }
  void TearDown() override { RemoveTree(folder_); }
  std::string folder_;
};

TEST_P(VideoFormats, PicturesReadBackAtTheirTicks) {
  const FormatCase& c = GetParam();
  constexpr int kPictures = 12;
  constexpr int kFrameWidth = 40;
  constexpr int kFrameHeight = 30;
  const std::string path = folder_ + "/" + c.file;
  // Runs of five: the pictures are coded in three runs side by side (5, 5
  // and 2), each read back where it belongs.
  VideoSettings settings = Settings(*VideoFormatFromPath(path), kFrameWidth, kFrameHeight, kBlock);
  settings.runPictures = 5;
  std::vector<IndexedImage> frames;
  {
    VideoWriter video(path, settings, Module());
    for (int k = 0; k < kPictures; ++k) {
      frames.push_back(TestFrame(kFrameWidth, kFrameHeight, k));
      video.WriteImage(frames.back(), k);
    }
    // Only a temporary file until Finish (none where the file system has unnamed files).
    for (const std::string& name : FilesIn(folder_)) EXPECT_EQ(name.rfind(".newyear-", 0), 0U) << name;
    EXPECT_FALSE(std::filesystem::exists(path));
    video.Finish();
    EXPECT_EQ(video.BytesWritten(), std::filesystem::file_size(path));
  }
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{c.file});

  const ColourTable colours = ShowColourTable();
  std::size_t exactPixels = 0;
  std::size_t samples = 0;
  const VideoInfo info = ReadVideo(path, [&](std::size_t k, const std::vector<std::uint8_t>& rgb) {
    ASSERT_LT(k, frames.size());
    if (c.lossless) {
      const IndexedImage big = Enlarge(frames[k], kBlock);
      for (std::size_t p = 0; p < big.pixels.size(); ++p) {
        const Rgb& want = colours[big.pixels[p]];
        ASSERT_EQ((Rgb{rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]}), want) << "frame " << k << " pixel " << p;
      }
    }
    const ColourMatch match = MatchColours(frames[k].pixels.data(), kFrameWidth, kFrameHeight, rgb,
                                           VideoWidth(settings), VideoHeight(settings));
    exactPixels += match.exact;
    samples += match.pixels;
  });
  EXPECT_EQ(info.codec, c.codec);
  EXPECT_EQ(info.pixelFormat, c.pixelFormat);
  EXPECT_EQ(info.width, VideoWidth(settings));
  EXPECT_EQ(info.height, VideoHeight(settings));
  EXPECT_EQ(info.pixelShape, (Rational{5, 6}));
  EXPECT_EQ(info.colourSpace, c.lossless ? "gbr" : "bt709");
  ASSERT_EQ(info.timestamps.size(), static_cast<std::size_t>(kPictures));
  for (std::size_t k = 0; k < info.timestamps.size(); ++k) {
    const double at = static_cast<double>(info.timestamps[k]) * info.timeBase.num / info.timeBase.den;
    EXPECT_NEAR(at, static_cast<double>(k) * 32768 / 596591, c.timeTolerance + 1e-9) << "frame " << k;
  }
  EXPECT_NEAR(info.durationSeconds, kPictures * 32768.0 / 596591, 2 * c.timeTolerance + 1e-9);
  // Flat 8x8 blocks survive lossy coding nearly whole: the centres keep their
  // colour, bar a few where VP9 moves the dimmest steps (16 levels apart).
  if (c.lossless) {
    EXPECT_EQ(exactPixels, samples);
  }
  EXPECT_GE(static_cast<double>(exactPixels), 0.99 * static_cast<double>(samples)) << exactPixels << " of " << samples;
}

// The tolerance of 0.0005 s is half a millisecond, the largest error that rounding to whole
// milliseconds can cause.
INSTANTIATE_TEST_SUITE_P(Containers, VideoFormats,
                         ::testing::Values(FormatCase{"Mp4", "v.mp4", "h264", "yuv420p", false, 0},
                                           FormatCase{"Webm", "v.webm", "vp9", "yuv420p", false, 0.0005},
                                           FormatCase{"Mkv", "v.mkv", "ffv1", "bgr0", true, 0.0005}),
                         [](const ::testing::TestParamInfo<FormatCase>& param) { return param.param.name; });

// Timestamps with gaps, across runs of four: every picture keeps its own
// (the encoders count the pictures, the packets get the timestamps back),
// with H.264's reordering across the runs' edges.
TEST(VideoRuns, PicturesKeepTheirTimestampsAcrossRuns) {
  const std::string folder = MakeTempFolder();
  const std::vector<std::int64_t> given = {0, 1, 2, 9, 10, 11, 12, 20, 21, 22, 40, 41, 42, 43};
  for (const char* file : {"v.mp4", "v.webm", "v.mkv"}) {
    SCOPED_TRACE(file);
    const std::string path = folder + "/" + file;
    VideoSettings settings = Settings(*VideoFormatFromPath(path), 32, 24, 2);
    settings.runPictures = 4;
    {
      VideoWriter video(path, settings, Module());
      for (std::size_t k = 0; k < given.size(); ++k) video.WriteImage(TestFrame(32, 24, static_cast<int>(k)), given[k]);
      video.Finish();
    }
    const VideoInfo info = ReadVideo(path);
    ASSERT_EQ(info.timestamps.size(), given.size());
    for (std::size_t k = 0; k < given.size(); ++k) {
      const double want = static_cast<double>(given[k]) * 32768 / 596591;
      const double got = static_cast<double>(info.timestamps[k]) * info.timeBase.num / info.timeBase.den;
      EXPECT_NEAR(got, want, 0.0005 + 1e-9) << "picture " << k;
    }
  }
  RemoveTree(folder);
}

// Only the last extension counts, in either case, and it needs a name before it: ".mkv" and
// "dir/.mp4" choose nothing, nor does a bare "mp4".
TEST(VideoFormatFromPath, TheExtensionChooses) {
  struct Case {
    const char* path;
    std::optional<VideoFormat> format;
  };
  // clang-format off
  const Case cases[] = {
      {"greeting.mp4", VideoFormat::kMp4},  {"dir/a.b.webm", VideoFormat::kWebm}, {"x.mkv", VideoFormat::kMkv},
      {"LOUD.MP4", VideoFormat::kMp4},      {"Mixed.WebM", VideoFormat::kWebm},   {"greeting.avi", std::nullopt},
      {"greeting.mp4.gif", std::nullopt},   {"mp4", std::nullopt},               {".mkv", std::nullopt},
      {"dir/.mp4", std::nullopt},           {"-", std::nullopt},                 {"", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(VideoFormatFromPath(c.path), c.format) << c.path;
}

class VideoRefusals : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = MakeTempFolder(); }
  void TearDown() override { RemoveTree(folder_); }
  std::string folder_;
};

TEST_F(VideoRefusals, SizesTheCodecCannotTake) {
  struct Case {
    const char* file;
    int width;
    int height;
    const char* message;
  };
  // clang-format off
  const Case cases[] = {
      {"odd.mp4", 321, 240, "H.264 in yuv420p needs an even width and height, not 321x240"},
      {"odd.mp4", 320, 199, "H.264 in yuv420p needs an even width and height, not 320x199"},
      {"odd.webm", 321, 241, "VP9 in yuv420p needs an even width and height, not 321x241"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string path = folder_ + "/" + c.file;
    try {
      VideoWriter video(path, Settings(*VideoFormatFromPath(path), c.width, c.height), Module());
      ADD_FAILURE() << "accepted";
    } catch (const OutputError& e) {
      EXPECT_EQ(std::string(e.what()), "cannot write '" + path + "': " + c.message);
    }
    EXPECT_TRUE(FilesIn(folder_).empty());
  }
}

TEST_F(VideoRefusals, LosslessTakesOddSizes) {
  const std::string path = folder_ + "/odd.mkv";
  const IndexedImage frame = TestFrame(107, 61, 3);
  VideoWriter video(path, Settings(VideoFormat::kMkv, frame.width, frame.height), Module());
  video.WriteImage(frame, 0);
  video.Finish();
  const ColourTable colours = ShowColourTable();
  std::size_t frames = 0;
  ReadVideo(path, [&](std::size_t, const std::vector<std::uint8_t>& rgb) {
    ++frames;
    ASSERT_EQ(rgb.size(), frame.pixels.size() * 3);
    for (std::size_t p = 0; p < frame.pixels.size(); ++p) {
      ASSERT_EQ((Rgb{rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]}), colours[frame.pixels[p]]) << p;
    }
  });
  EXPECT_EQ(frames, 1U);
}

TEST_F(VideoRefusals, DestinationsThatCannotSeek) {
  // The index is written last, by seeking back: a device or standard output
  // cannot take it, and nothing is created beside them either.
  const std::string link = folder_ + "/null.mkv";
  std::filesystem::create_symlink("/dev/null", link);
  for (const std::string& path : {link, std::string("-")}) {
    SCOPED_TRACE(path);
    try {
      VideoWriter video(path, Settings(VideoFormat::kMkv, 64, 48), Module());
      ADD_FAILURE() << "accepted";
    } catch (const OutputError& e) {
      EXPECT_EQ(std::string(e.what()),
                "cannot write '" + path + "': a video needs a regular file to itself (its index is written last)");
    }
  }
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"null.mkv"});
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(VideoRefusals, PicturesOutOfOrderOrOfAnotherSize) {
  const std::string path = folder_ + "/v.mkv";
  VideoWriter video(path, Settings(VideoFormat::kMkv, 64, 48), Module());
  video.WriteImage(TestFrame(64, 48, 0), 5);
  EXPECT_THROW(video.WriteImage(TestFrame(64, 48, 1), 5), std::invalid_argument);
  EXPECT_THROW(video.WriteImage(TestFrame(64, 48, 1), 4), std::invalid_argument);
  EXPECT_THROW(video.WriteImage(TestFrame(64, 46, 1), 6), std::invalid_argument);
  video.WriteImage(TestFrame(64, 48, 1), 6);
  video.Finish();
  EXPECT_EQ(ReadVideo(path).timestamps.size(), 2U);
}

TEST_F(VideoRefusals, AMissingFolder) {
  const std::string path = folder_ + "/missing/v.mp4";
  try {
    VideoWriter video(path, Settings(VideoFormat::kMp4, 64, 48), Module());
    ADD_FAILURE() << "accepted";
  } catch (const OutputError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("cannot create '" + path + "': ", 0), 0U) << e.what();
  }
  EXPECT_TRUE(FilesIn(folder_).empty());
}

TEST_F(VideoRefusals, ModulesThatCannotServe) {
  // Each refusal names the module; nothing of it is called.
  const std::string text = folder_ + "/text.so";
  std::ofstream(text) << "not a shared object\n";
  struct Case {
    std::string path;
    std::string message;
  };
  // clang-format off
  const Case cases[] = {
      {folder_ + "/missing.so", "cannot load the video module " + folder_ + "/missing.so: "},
      {text, "cannot load the video module " + text + ": "},
      {NEWYEAR_OTHER_BUILD_MODULE,
       std::string("the video module ") + NEWYEAR_OTHER_BUILD_MODULE + " belongs to another build of this program"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      LoadVideoModule(c.path);
      ADD_FAILURE() << "loaded";
    } catch (const OutputError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line";
    }
  }
  // The video's file is refused with it, and not left behind.
  const std::string path = folder_ + "/v.mkv";
  EXPECT_THROW(VideoWriter(path, Settings(VideoFormat::kMkv, 64, 48), &LoadVideoModule(folder_ + "/missing.so")),
               OutputError);
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"text.so"});
}

TEST(Mp4Index, MetadataBeforeThePictures) {
  const std::string folder = MakeTempFolder();
  const std::string path = folder + "/v.mp4";
  {
    VideoWriter video(path, Settings(VideoFormat::kMp4, 64, 48), Module());
    for (int k = 0; k < 30; ++k) video.WriteImage(TestFrame(64, 48, k), k);
    video.Finish();
  }
  const std::vector<std::string> boxes = Mp4Boxes(path);
  RemoveTree(folder);
  ASSERT_GE(boxes.size(), 3U);
  EXPECT_EQ(boxes.front(), "ftyp");
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_NE(moov, boxes.end());
  ASSERT_NE(mdat, boxes.end());
  EXPECT_LT(moov, mdat) << "a browser can start playing before the whole file has arrived";
}

}  // namespace
}  // namespace newyear::testing
