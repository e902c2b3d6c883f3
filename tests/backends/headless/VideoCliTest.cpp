// newyear-render's videos and RGB frames as a user makes them, read back with
// FFmpeg's decoders and with Debian's ffprobe: the lossless file is the show
// frame for frame, the lossy ones keep the show's colours and every frame's
// tick, and every picture has the 4:3 shape unless asked otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ExportReadBack.h"
#include "RenderCli.h"
#include "VideoReadBack.h"

namespace newyear::testing {
namespace {

constexpr std::size_t kFrame = std::size_t{320} * 200;
constexpr std::size_t kCycle = 235;
constexpr double kTick = 32768.0 / 596591;  // seconds

// The show's colours from their 6-bit levels (black, then four 16-step ramps
// from index 100: grey, yellow, red, green, level 4 * step), shown as 8 bits.
std::array<Rgb, 256> LevelColours() {
  std::array<Rgb, 256> colours{};
  auto eight = [](int level) { return static_cast<std::uint8_t>((level * 255 + 31) / 63); };
  for (int step = 0; step < 16; ++step) {
    const std::uint8_t v = eight(4 * step);
    colours[static_cast<std::size_t>(100 + step)] = {v, v, v};
    colours[static_cast<std::size_t>(116 + step)] = {v, v, 0};
    colours[static_cast<std::size_t>(132 + step)] = {v, 0, 0};
    colours[static_cast<std::size_t>(148 + step)] = {0, v, 0};
  }
  return colours;
}

TEST_F(RenderCli, RgbFramesAreTheRawFramesInTheShowsColours) {
  const RunResult result = Render("--frames 60 --raw r.raw --rgb c.rgb");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string raw = ReadText(folder_ + "/r.raw");
  const std::string rgb = ReadText(folder_ + "/c.rgb");
  ASSERT_EQ(raw.size(), 60 * kFrame);
  ASSERT_EQ(rgb.size(), 3 * raw.size()) << "never scaled";
  const std::array<Rgb, 256> colours = LevelColours();
  for (std::size_t p = 0; p < raw.size(); ++p) {
    const Rgb& want = colours[static_cast<std::uint8_t>(raw[p])];
    const Rgb got{static_cast<std::uint8_t>(rgb[3 * p]), static_cast<std::uint8_t>(rgb[3 * p + 1]),
                  static_cast<std::uint8_t>(rgb[3 * p + 2])};
    ASSERT_EQ(got, want) << "frame " << p / kFrame + 1 << " pixel " << p % kFrame;
  }
  const RunResult piped = Shell("\"$R\" --frames 60 --rgb - | cmp - c.rgb");
  EXPECT_EQ(piped.exitCode, 0) << piped.out << piped.err;
}

// Every pixel of every decoded frame against the RGB frames of the same run,
// enlarged as the video is: pixel (x, y) shows frame pixel (x * 320 / width,
// y * 200 / height).
void ExpectSameFrames(const std::string& video, const std::string& rgb, std::size_t frames, int width, int height) {
  std::size_t seen = 0;
  const VideoInfo info = ReadVideo(video, [&](std::size_t k, const std::vector<std::uint8_t>& picture) {
    ++seen;
    ASSERT_LT(k, frames);
    const auto* source = reinterpret_cast<const std::uint8_t*>(rgb.data()) + k * 3 * kFrame;
    for (int y = 0; y < height; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * 200 / static_cast<std::size_t>(height);
      for (int x = 0; x < width; ++x) {
        const std::size_t column = static_cast<std::size_t>(x) * 320 / static_cast<std::size_t>(width);
        const std::uint8_t* want = source + 3 * (row * 320 + column);
        const std::uint8_t* got = picture.data() + 3 * (static_cast<std::size_t>(y * width + x));
        ASSERT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2])
            << "frame " << k << " at " << x << "," << y;
      }
    }
  });
  EXPECT_EQ(seen, frames);
  EXPECT_EQ(info.width, width);
  EXPECT_EQ(info.height, height);
}

TEST_F(RenderCli, LosslessVideoIsTheShowFrameForFrame) {
  const RunResult result = Render("--video greeting.mkv --rgb frames.rgb");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(FilesIn(folder_), (std::vector<std::string>{"frames.rgb", "greeting.mkv"}));
  const std::string rgb = ReadText(folder_ + "/frames.rgb");
  ASSERT_EQ(rgb.size(), kCycle * 3 * kFrame) << "--rgb follows the video's default of one cycle";
  ExpectSameFrames(folder_ + "/greeting.mkv", rgb, kCycle, 1280, 960);
}

// Other years draw other digits and take other random paths: each still the
// RGB frames exactly, here at scale 2.
TEST_F(RenderCli, LosslessVideoOfOtherYearsIsTheirShowFrameForFrame) {
  for (const char* year : {"2027", "1234"}) {
    SCOPED_TRACE(year);
    const RunResult result = Render(std::string("--year ") + year + " --video y.mkv --scale 2 --rgb y.rgb");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string rgb = ReadText(folder_ + "/y.rgb");
    ASSERT_EQ(rgb.size(), kCycle * 3 * kFrame);
    ExpectSameFrames(folder_ + "/y.mkv", rgb, kCycle, 640, 480);
  }
}

TEST_F(RenderCli, VideoOfAWindowOfFramesStartsAtZero) {
  const RunResult result = Render("--from 31 --frames 10 --video part.mkv --rgb part.rgb --scale 1 --no-aspect");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string rgb = ReadText(folder_ + "/part.rgb");
  ASSERT_EQ(rgb.size(), kFrame * 3 * 10);
  ExpectSameFrames(folder_ + "/part.mkv", rgb, 10, 320, 200);
  const VideoInfo info = ReadVideo(folder_ + "/part.mkv");
  ASSERT_EQ(info.timestamps.size(), 10U);
  for (std::size_t k = 0; k < info.timestamps.size(); ++k) {
    const double at = static_cast<double>(info.timestamps[k]) * info.timeBase.num / info.timeBase.den;
    EXPECT_NEAR(at, static_cast<double>(k) * kTick, 0.0005) << "frame " << 31 + k;
  }
}

// --- lossy videos ------------------------------------------------------------

// Lit pixels are about 3 % of a frame, and most are dim: the ramps' steps are
// only 16 levels apart in 8 bits, and the codecs at these sizes move many of
// them by a step, or blur a bright pixel into a black neighbour. So over the
// cycle at least 95 % of all pixels must keep their exact colour (the sky
// stays black) and at least 80 % of the lit ones stay within one step of
// their ramp; every frame at least 93 % exact, and lit pixels within a step
// as the case says. Colours converted with the wrong matrix came out at 69 %
// lit within a step, so the cycle's bound catches that.
struct LossyCase {
  const char* name;
  const char* file;
  const char* codec;
  double timeTolerance;  // seconds: MP4 counts in units of 1/596591 s, WebM in milliseconds
  // The worst frame's share of lit pixels within a step. WebM's real-time
  // VP9 lets a twinkling star's step wait a few frames where the stars are all
  // there is (frames 3..15, about 190 lit pixels): 58 % measured there, 96 %
  // over the cycle.
  double litFloor;
};

class LossyVideo : public RenderCli, public ::testing::WithParamInterface<LossyCase> {};

TEST_P(LossyVideo, KeepsTheColoursAndTheTicks) {
  const LossyCase& c = GetParam();
  const RunResult result = Render(std::string("--video ") + c.file + " --raw frames.raw");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string raw = ReadText(folder_ + "/frames.raw");
  ASSERT_EQ(raw.size(), kCycle * kFrame);

  ColourMatch total;
  double worstExact = 1;
  double worstLit = 1;
  const VideoInfo info = ReadVideo(folder_ + "/" + c.file, [&](std::size_t k, const std::vector<std::uint8_t>& rgb) {
    ASSERT_LT(k, kCycle);
    const auto* frame = reinterpret_cast<const std::uint8_t*>(raw.data()) + k * kFrame;
    const ColourMatch match = MatchColours(frame, 320, 200, rgb, 1280, 960);
    const double exact = static_cast<double>(match.exact) / static_cast<double>(match.pixels);
    const double lit = static_cast<double>(match.litNear) / static_cast<double>(match.lit);
    EXPECT_GE(exact, 0.93) << "frame " << k + 1;
    EXPECT_GE(lit, c.litFloor) << "frame " << k + 1;
    worstExact = std::min(worstExact, exact);
    worstLit = std::min(worstLit, lit);
    total.pixels += match.pixels;
    total.exact += match.exact;
    total.lit += match.lit;
    total.litNear += match.litNear;
  });
  const double exact = static_cast<double>(total.exact) / static_cast<double>(total.pixels);
  const double lit = static_cast<double>(total.litNear) / static_cast<double>(total.lit);
  std::printf(
      "%s: %ju bytes; pixels exact %.2f %% (worst frame %.2f %%), lit pixels within a step %.2f %% "
      "(worst %.2f %%)\n",
      c.file, static_cast<std::uintmax_t>(std::filesystem::file_size(folder_ + "/" + c.file)), 100 * exact,
      100 * worstExact, 100 * lit, 100 * worstLit);
  EXPECT_GE(exact, 0.95);
  EXPECT_GE(lit, 0.80);

  EXPECT_EQ(info.codec, c.codec);
  EXPECT_EQ(info.pixelFormat, "yuv420p");
  EXPECT_EQ(info.colourSpace, "bt709");
  EXPECT_EQ(info.colourRange, "tv");
  EXPECT_EQ(info.width, 1280);
  EXPECT_EQ(info.height, 960);
  EXPECT_EQ(info.pixelShape, (Rational{1, 1}));
  ASSERT_EQ(info.timestamps.size(), kCycle);
  for (std::size_t k = 0; k < kCycle; ++k) {
    const double at = static_cast<double>(info.timestamps[k]) * info.timeBase.num / info.timeBase.den;
    EXPECT_NEAR(at, static_cast<double>(k) * kTick, c.timeTolerance + 1e-9) << "frame " << k + 1;
  }
  // The end is the last start plus one frame, each rounded in WebM.
  EXPECT_NEAR(info.durationSeconds, kCycle * kTick, 2 * c.timeTolerance + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Containers, LossyVideo,
                         ::testing::Values(LossyCase{"Mp4", "greeting.mp4", "h264", 0, 0.70},
                                           LossyCase{"Webm", "greeting.webm", "vp9", 0.0005, 0.50}),
                         [](const ::testing::TestParamInfo<LossyCase>& param) { return param.param.name; });

// --- what Debian's ffprobe says --------------------------------------------

std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

double Fraction(const std::string& text) {
  const auto slash = text.find('/');
  if (slash == std::string::npos) return std::stod(text);
  return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

struct ProbeCase {
  const char* file;
  std::map<std::string, std::string> stream;  // what ffprobe must say exactly
  // Matroska counts whole milliseconds: each time is its tick rounded to
  // one, and the frame rate comes from a whole number of nanoseconds.
  double timeTolerance;
};

TEST_F(RenderCli, FfprobeSeesTheShowsFrameRateAndEveryFrame) {
  const std::map<std::string, std::string> common = {{"width", "1280"},
                                                     {"height", "960"},
                                                     {"sample_aspect_ratio", "1:1"},
                                                     {"display_aspect_ratio", "4:3"},
                                                     {"nb_read_frames", "235"},
                                                     {"color_primaries", "bt709"}};
  // clang-format off
  const ProbeCase cases[] = {
      {"v.mp4",
       {{"codec_name", "h264"}, {"pix_fmt", "yuv420p"}, {"color_space", "bt709"}, {"color_range", "tv"},
        {"time_base", "1/596591"}, {"r_frame_rate", "596591/32768"}, {"avg_frame_rate", "596591/32768"},
        {"duration", "12.907469"}},
       0},
      {"v.webm",
       {{"codec_name", "vp9"}, {"pix_fmt", "yuv420p"}, {"color_space", "bt709"}, {"color_range", "tv"},
        {"time_base", "1/1000"}},
       0.0005},
      {"v.mkv",
       {{"codec_name", "ffv1"}, {"pix_fmt", "bgr0"}, {"color_space", "gbr"}, {"color_range", "pc"},
        {"time_base", "1/1000"}},
       0.0005},
  };
  // clang-format on
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.file);
    const RunResult made = Render(std::string("--video ") + c.file);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const RunResult probe = Shell(std::string("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                              "stream -of default=nw=1 ") +
                                  c.file);
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    const std::map<std::string, std::string> stream = KeyValues(probe.out);
    for (const auto* expected : {&common, &c.stream}) {
      for (const auto& [key, value] : *expected) EXPECT_EQ(stream.count(key) ? stream.at(key) : "(none)", value) << key;
    }
    for (const char* rate : {"r_frame_rate", "avg_frame_rate"}) {
      ASSERT_EQ(stream.count(rate), 1U) << rate;
      EXPECT_NEAR(Fraction(stream.at(rate)), 596591.0 / 32768, 1e-5) << rate;
    }
    const RunResult times = Shell(std::string("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time "
                                              "-of default=nw=1:nk=1 ") +
                                  c.file);
    std::istringstream lines(times.out);
    std::size_t k = 0;
    for (std::string line; std::getline(lines, line); ++k) {
      EXPECT_NEAR(std::stod(line), static_cast<double>(k) * kTick, c.timeTolerance + 1e-6) << "frame " << k + 1;
    }
    EXPECT_EQ(k, kCycle);
    const RunResult format = Shell(std::string("ffprobe -v error -show_entries format=duration -of csv=p=0 ") + c.file);
    EXPECT_NEAR(std::stod(format.out), kCycle * kTick, 0.001) << "the container counts milliseconds";
  }
  const std::vector<std::string> boxes = Mp4Boxes(folder_ + "/v.mp4");
  ASSERT_GE(boxes.size(), 3U);
  EXPECT_EQ(boxes[0], "ftyp");
  EXPECT_EQ(boxes[1], "moov") << "the index in front, for playing while loading";
}

// --- the video module ------------------------------------------------------------

// The renderer starts without FFmpeg: only --video loads it, through the module.
TEST_F(RenderCli, TheRendererItselfLinksNoFfmpeg) {
  const RunResult libraries = Shell("ldd \"$R\"");
  ASSERT_EQ(libraries.exitCode, 0) << libraries.err;
  for (const char* library : {"libavcodec", "libavformat", "libavutil", "libswscale", "libx264", "libvpx"}) {
    EXPECT_EQ(libraries.out.find(library), std::string::npos) << library;
  }
}

// The renderer looks for the module where it is itself: the installed place
// relative to it (bin/../libdir/newyear-show), else beside it (the build
// tree); never in the current folder.
TEST_F(RenderCli, TheModuleIsFoundFromTheProgramsOwnPlace) {
  const std::string setup = "mkdir -p tree/bin && cp \"$R\" tree/bin/ && P=\"$PWD/tree/bin/newyear-render\"; ";
  const std::string installed = std::string("tree/bin/") + NEWYEAR_VIDEO_MODULE_FROM_BIN;
  const std::string missing = "newyear-render: cannot make videos: the video module " + folder_ + "/tree/" +
                              std::filesystem::path(installed).lexically_normal().lexically_relative("tree").string() +
                              "/newyear-video.so is missing (the package " NEWYEAR_VIDEO_PACKAGE " installs it)\n";
  struct Case {
    const char* name;
    std::string commands;
    int exitCode;
    std::string err;
    std::vector<std::string> files;  // in the work folder, besides tree/
  };
  // clang-format off
  const Case cases[] = {
      {"no module: only the video is refused, before any output is made",
       "cp \"$M\" ./newyear-video.so; \"$P\" --frames 3 --raw r.raw --video v.mkv", 1, missing,
       {"newyear-video.so"}},
      {"no module: raw, GIF and PNG need none", "\"$P\" --frames 3 --raw r.raw --gif g.gif --png p%d.png", 0, "",
       {"g.gif", "p1.png", "p2.png", "p3.png", "r.raw"}},
      {"a module beside the program", "cp \"$M\" tree/bin/; \"$P\" --frames 3 --video v.mkv", 0, "", {"v.mkv"}},
      {"the installed place",
       "mkdir -p " + installed + " && cp \"$M\" " + installed + "/; \"$P\" --frames 3 --video v.mkv", 0, "",
       {"v.mkv"}},
      {"a module that is no shared object",
       "echo text > tree/bin/newyear-video.so; \"$P\" --frames 3 --video v.mkv", 1,
       "newyear-render: cannot load the video module " + folder_ + "/tree/bin/newyear-video.so: ", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    work_.Empty();
    const RunResult result = work_.Run(setup + c.commands, {{"R", NEWYEAR_RENDER}, {"M", NEWYEAR_VIDEO_MODULE}});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), c.err.empty() ? 0 : 1) << result.err;
    std::vector<std::string> files = FilesIn(folder_);
    std::erase(files, "tree");
    EXPECT_EQ(files, c.files);
  }
}

// --- sizes and shapes ----------------------------------------------------------

struct ShapeCase {
  const char* arguments;
  const char* file;
  int width;
  int height;
  Rational pixelShape;  // videos: sample aspect ratio; PNG: pHYs pixels per unit (0:0 without)
};

TEST_F(RenderCli, PicturesHaveTheScreensShapeUnlessAskedNotTo) {
  // clang-format off
  const ShapeCase cases[] = {
      {"--frames 2 --video v.mkv", "v.mkv", 1280, 960, {1, 1}},
      {"--frames 2 --video v.mkv --aspect", "v.mkv", 1280, 960, {1, 1}},
      {"--frames 2 --video v.mkv --scale 1", "v.mkv", 320, 240, {1, 1}},
      {"--frames 2 --video v.mkv --scale 5", "v.mkv", 1600, 1200, {1, 1}},
      {"--frames 2 --video v.mkv --no-aspect", "v.mkv", 1280, 800, {5, 6}},
      {"--frames 2 --video v.mp4 --no-aspect --scale 3", "v.mp4", 960, 600, {5, 6}},
      // WebM records the shape exactly at every scale, not a display width rounded to a pixel.
      {"--frames 2 --video v.webm --no-aspect --scale 1", "v.webm", 320, 200, {5, 6}},
      {"--frames 2 --video v.webm --no-aspect --scale 2", "v.webm", 640, 400, {5, 6}},
      {"--frames 2 --video v.webm --no-aspect", "v.webm", 1280, 800, {5, 6}},
      {"--frames 2 --video v.webm --no-aspect --scale 7", "v.webm", 2240, 1400, {5, 6}},
      {"--frames 2 --video v.webm --no-aspect --scale 8", "v.webm", 2560, 1600, {5, 6}},
      {"--frames 2 --video v.webm --scale 1", "v.webm", 320, 240, {1, 1}},
      {"--frames 2 --video v.mkv --no-aspect --scale 7", "v.mkv", 2240, 1400, {5, 6}},
      {"--frames 2 --gif g.gif", "g.gif", 320, 240, {0, 0}},
      {"--frames 2 --gif g.gif --scale 2", "g.gif", 640, 480, {0, 0}},
      {"--frames 2 --gif g.gif --no-aspect", "g.gif", 320, 200, {0, 0}},
      {"--from 2 --frames 1 --png p%d.png", "p2.png", 320, 240, {0, 0}},
      {"--from 2 --to 2 --png p%d.png --no-aspect", "p2.png", 320, 200, {6, 5}},
  };
  // clang-format on
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    RemoveTree(folder_);
    std::filesystem::create_directory(folder_);
    const RunResult result = Render(c.arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string path = folder_ + "/" + c.file;
    const std::string name = c.file;
    if (name.ends_with(".gif")) {
      const DecodedGif gif = ReadGif(path);
      EXPECT_EQ(gif.width, c.width);
      EXPECT_EQ(gif.height, c.height);
    } else if (name.ends_with(".png")) {
      const DecodedPng png = ReadPng(path);
      EXPECT_EQ(png.width, c.width);
      EXPECT_EQ(png.height, c.height);
      EXPECT_EQ(png.hasPhys, c.pixelShape.num != 0);
      EXPECT_EQ((Rational{static_cast<int>(png.xPixelsPerUnit), static_cast<int>(png.yPixelsPerUnit)}), c.pixelShape);
    } else {
      const VideoInfo info = ReadVideo(path);
      EXPECT_EQ(info.width, c.width);
      EXPECT_EQ(info.height, c.height);
      EXPECT_EQ(info.pixelShape, c.pixelShape);
      EXPECT_EQ(info.timestamps.size(), 2U);
    }
  }
}

}  // namespace
}  // namespace newyear::testing
