// newyear-make-icons [--check] DIR: the show's icons. Writes
// DIR/hicolor/NxN/apps/newyear-show.png for each icon size and
// DIR/hicolor/scalable/apps/newyear-show.svg; for the web page
// DIR/web/icon-192.png and icon-512.png, the manifest's icons, and
// DIR/web/preview.png, the link preview: the whole frame at 4:3 in the
// 1200x630 picture that link previews show whole. With --check it compares
// what is in DIR with what it would write and changes nothing.
//
// newyear-make-icons --previews DIR YEAR...: the link preview of each year's
// own web page, DIR/YEAR/preview.png, the same frame of that year's show.
//
// From 48 pixels up the icon is cut from one of the show's own frames: the
// greeting С новым 2000 годом written on the starry sky, with a comet
// passing. The frame is taken at the VGA screen's 4:3 shape (each pixel 1.2
// times as tall as wide): 240 columns of the frame's full 200 rows make a
// square. These icons average many frame pixels each, which would leave the
// thin written strokes as a faint haze; they are brightened by how many
// frame pixels one icon pixel covers, so strokes stay bright while lone
// stars stay small. Below 48 pixels the greeting cannot be read, and the
// icon is drawn for its size instead (SmallIcon.h). The SVG draws the same
// frame as shapes: the written strokes along the writers' own paths, the
// stars as dots, the comet as a fading streak (VectorIcon.h).
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "backends/headless/Render.h"
#include "IconPixels.h"
#include "SmallIcon.h"
#include "VectorIcon.h"
#include "machine/VirtualPlatform.h"
#include "cli/OutputFile.h"
#include "cli/YearOption.h"
#include "core/scene/Palette.h"
#include "core/show/Program.h"
#include "core/writing/WriterTable.h"
#include "core/writing/Year.h"
#include "export/Export.h"
#include "machine/Platform.h"

namespace newyear {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kIconFrame = 142;  // the greeting written, a comet passing over новым
constexpr int kCropLeft = 40;             // columns 40..279: the greeting, centred
constexpr int kCropWidth = 240;           // 240 columns x 200 rows at 4:3 is a square
constexpr double kRowHeight = 1.2;
constexpr std::array kThemeSizes = {NEWYEAR_ICON_SIZES};  // the build's list of the theme's sizes
constexpr int kSmallestCut = 48;                          // from here up cut from the frame, below drawn for their size
constexpr std::array<int, 2> kWebSizes = {192, 512};
constexpr double kCornerRadius = 0.125;  // of the side
constexpr int kPreviewWidth = 1200;
constexpr int kPreviewHeight = 630;
constexpr int kPreviewPictureWidth = kPreviewHeight * 4 / 3;  // 840

using icons::CornerCoverage;
using icons::FromLinear;
using icons::ToLinear;

// The frame the icons are cut from, with what was drawn in it: the stars,
// the comets, the written figures.
struct IconMoment {
  std::vector<std::uint8_t> frame;
  icons::FrameShapes shapes;
  std::vector<Point> penPath;
  icons::Vec2 penFlight{};  // how the writer of the numeral 2 flies in
};

std::span<const Point> PointsOf(const Scene& scene, PointList list) {
  switch (list) {
    case PointList::kPenPath: return {scene.penPath.begin(), static_cast<std::size_t>(scene.penPathCount)};
    case PointList::kGlyph1:
    case PointList::kGlyph2:
    case PointList::kGlyph3: {
      const auto k = static_cast<std::int32_t>(list) - static_cast<std::int32_t>(PointList::kGlyph1) + 1;
      return {scene.glyphs[k].begin(), static_cast<std::size_t>(scene.glyphLengths[k])};
    }
    default: throw std::logic_error("the icon's figures are the show's own, not a year's digits");
  }
}

IconMoment CatchIconMoment(const ColourTable& colours) {
  IconMoment moment;
  auto scene = std::make_unique<Scene>();
  VirtualPlatform platform;
  platform.SetFrameSink([&](const std::uint8_t* frame, std::int64_t number) {
    if (number != kIconFrame) return;
    moment.frame.assign(frame, frame + kFrameBytes);
    moment.shapes = icons::ShapesOf(*scene, colours, [&](PointList list) { return PointsOf(*scene, list); });
    const std::span<const Point> pen = PointsOf(*scene, PointList::kPenPath);
    moment.penPath.assign(pen.begin(), pen.end());
  });
  platform.PressKeyAfterFrames(kIconFrame);
  ShowRun run;
  if (RunProgram(*scene, platform, kDefinedYear, run) != kExitOk || moment.frame.empty()) {
    throw std::runtime_error("the show did not run");
  }
  for (const WriterRow& row : writerTable) {
    if (row.figure.kind == FigureKind::kPointList && row.figure.list == PointList::kPenPath) {
      moment.penFlight = {static_cast<double>(row.launch.vx), static_cast<double>(row.launch.vy)};
    }
  }
  return moment;
}

// The mean colour, in linear light, of the frame's area from column x0 to x1
// and row y0 to y1 (fractions of a pixel count by their share).
std::array<double, 3> MeanColour(const std::vector<std::uint8_t>& frame, const ColourTable& colours, double x0,
                                 double x1, double y0, double y1) {
  std::array<double, 3> sum{};
  for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)) && y < kScreenHeight; ++y) {
    const double wy = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
    for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)) && x < kScreenWidth; ++x) {
      const double w = wy * (std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x)));
      const Rgb c = colours[frame[static_cast<std::size_t>(y * kScreenWidth + x)]];
      sum[0] += w * ToLinear(c.red);
      sum[1] += w * ToLinear(c.green);
      sum[2] += w * ToLinear(c.blue);
    }
  }
  const double area = (x1 - x0) * (y1 - y0);
  for (double& v : sum) v /= area;
  return sum;
}

// RGBA, row after row.
std::vector<std::uint8_t> IconPixels(const std::vector<std::uint8_t>& frame, const ColourTable& colours, int n) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 4);
  const double side = static_cast<double>(kCropWidth) / n;  // frame columns per icon pixel
  const double gain = std::max(1.0, std::pow(side, 0.85));
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const double x0 = kCropLeft + i * side;
      const std::array<double, 3> mean =
          MeanColour(frame, colours, x0, x0 + side, j * side / kRowHeight, (j + 1) * side / kRowHeight);
      std::uint8_t* out =
          &rgba[(static_cast<std::size_t>(j) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)) * 4];
      for (int k = 0; k < 3; ++k) out[k] = FromLinear(mean[static_cast<std::size_t>(k)] * gain);
      out[3] = static_cast<std::uint8_t>(std::lround(255.0 * CornerCoverage(i, j, n, kCornerRadius)));
    }
  }
  return rgba;
}

// The link preview, RGBA: the whole frame at 4:3, centred on black.
std::vector<std::uint8_t> PreviewPixels(const std::vector<std::uint8_t>& frame, const ColourTable& colours) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kPreviewWidth) * kPreviewHeight * 4);
  const int left = (kPreviewWidth - kPreviewPictureWidth) / 2;
  const double columns = static_cast<double>(kScreenWidth) / kPreviewPictureWidth;  // per preview pixel
  const double rows = static_cast<double>(kScreenHeight) / kPreviewHeight;
  for (int j = 0; j < kPreviewHeight; ++j) {
    for (int i = 0; i < kPreviewWidth; ++i) {
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(j) * kPreviewWidth + static_cast<std::size_t>(i)) * 4];
      out[3] = 255;
      const int p = i - left;
      if (p < 0 || p >= kPreviewPictureWidth) continue;
      const std::array<double, 3> mean =
          MeanColour(frame, colours, p * columns, (p + 1) * columns, j * rows, (j + 1) * rows);
      for (int k = 0; k < 3; ++k) out[k] = FromLinear(mean[static_cast<std::size_t>(k)]);
    }
  }
  return rgba;
}

// An opaque picture is written without its alpha channel.
std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& rgba, int width, int height, bool opaque) {
  std::vector<std::uint8_t> pixels;
  if (opaque) {
    pixels.reserve(rgba.size() / 4 * 3);
    for (std::size_t p = 0; p < rgba.size(); p += 4) pixels.insert(pixels.end(), &rgba[p], &rgba[p + 3]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  const std::vector<std::uint8_t>& source = opaque ? pixels : rgba;
  png_alloc_size_t bytes = 0;
  if (png_image_write_to_memory(&image, nullptr, &bytes, 0, source.data(), 0, nullptr) == 0) {
    throw std::runtime_error(std::string("cannot encode a PNG: ") + image.message);
  }
  std::vector<std::uint8_t> png(bytes);
  if (png_image_write_to_memory(&image, png.data(), &bytes, 0, source.data(), 0, nullptr) == 0) {
    throw std::runtime_error(std::string("cannot encode a PNG: ") + image.message);
  }
  png.resize(bytes);
  return png;
}

// The PNG file's pixels as RGBA with its size, or false when it is no PNG.
bool DecodePng(const fs::path& path, std::vector<std::uint8_t>& rgba, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGBA;
  rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) return false;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const void* data, std::size_t bytes) {
  fs::create_directories(path.parent_path());
  OutputFile out(path.string());
  out.Write(data, bytes);
  out.Commit();
}

// The frame of the link preview in the show of `year`.
std::vector<std::uint8_t> PreviewFrame(std::int32_t year) {
  std::vector<std::uint8_t> kept;
  auto scene = std::make_unique<Scene>();
  VirtualPlatform platform;
  platform.SetFrameSink([&](const std::uint8_t* frame, std::int64_t number) {
    if (number == kIconFrame) kept.assign(frame, frame + kFrameBytes);
  });
  platform.PressKeyAfterFrames(kIconFrame);
  ShowRun run;
  if (RunProgram(*scene, platform, year, run) != kExitOk || kept.empty()) {
    throw std::runtime_error("the show did not run");
  }
  return kept;
}

// One link preview per year, for the web page's pages of the years; every
// year is checked before any picture is written.
int WritePreviews(const fs::path& dir, const std::vector<std::string>& years) {
  std::vector<std::int32_t> parsed;
  for (const std::string& text : years) {
    const std::optional<std::int32_t> year = ParseYear(text);
    if (!year) {
      std::cerr << "newyear-make-icons: " << YearRefusal(text) << "\n";
      return 2;
    }
    parsed.push_back(*year);
  }
  const ColourTable colours = ShowColourTable();
  for (const std::int32_t year : parsed) {
    const std::vector<std::uint8_t> png =
        EncodePng(PreviewPixels(PreviewFrame(year), colours), kPreviewWidth, kPreviewHeight, true);
    WriteFile(dir / std::to_string(year) / "preview.png", png.data(), png.size());
  }
  return 0;
}

int Run(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--previews") {
    return WritePreviews(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  }
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::cerr << "usage: newyear-make-icons [--check] DIR | --previews DIR YEAR...\n";
    return 2;
  }
  const fs::path dir = argv[argc - 1];
  const ColourTable colours = ShowColourTable();
  const IconMoment moment = CatchIconMoment(colours);

  struct Picture {
    fs::path path;
    int width;
    int height;
    bool opaque;
    std::vector<std::uint8_t> rgba;
  };
  std::vector<Picture> pictures;
  pictures.reserve(kThemeSizes.size() + kWebSizes.size() + 1);
  const auto themePath = [&dir](int n) {
    return dir / "hicolor" / (std::to_string(n) + "x" + std::to_string(n)) / "apps" / "newyear-show.png";
  };
  for (const int n : kThemeSizes) {
    pictures.push_back({themePath(n), n, n, false,
                        n < kSmallestCut ? icons::SmallIconPixels(moment.penPath, moment.penFlight, n, kCornerRadius)
                                         : IconPixels(moment.frame, colours, n)});
  }
  for (const int n : kWebSizes) {
    pictures.push_back(
        {dir / "web" / ("icon-" + std::to_string(n) + ".png"), n, n, false, IconPixels(moment.frame, colours, n)});
  }
  pictures.push_back(
      {dir / "web" / "preview.png", kPreviewWidth, kPreviewHeight, true, PreviewPixels(moment.frame, colours)});

  int differing = 0;
  for (const Picture& picture : pictures) {
    if (check) {
      std::vector<std::uint8_t> have;
      int width = 0;
      int height = 0;
      if (!DecodePng(picture.path, have, width, height) || width != picture.width || height != picture.height ||
          have != picture.rgba) {
        std::cerr << "newyear-make-icons: " << picture.path.string() << " is not the icon the show makes\n";
        ++differing;
      }
    } else {
      const std::vector<std::uint8_t> png = EncodePng(picture.rgba, picture.width, picture.height, picture.opaque);
      WriteFile(picture.path, png.data(), png.size());
    }
  }
  const fs::path svgPath = dir / "hicolor" / "scalable" / "apps" / "newyear-show.svg";
  const std::string svg = icons::IconSvg(moment.shapes, kCropLeft, kCornerRadius);
  if (check) {
    if (ReadAll(svgPath) != svg) {
      std::cerr << "newyear-make-icons: " << svgPath.string() << " is not the icon the show makes\n";
      ++differing;
    }
    if (differing != 0) return 1;
    std::cout << "newyear-make-icons: the icons in " << dir.string() << " are the show's\n";
  } else {
    WriteFile(svgPath, svg.data(), svg.size());
  }
  return 0;
}

}  // namespace
}  // namespace newyear

int main(int argc, char** argv) try { return newyear::Run(argc, argv); } catch (const std::exception& e) {
  std::cerr << "newyear-make-icons: " << e.what() << "\n";
  return 1;
}
