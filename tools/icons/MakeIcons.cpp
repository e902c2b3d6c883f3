// newyear-make-icons [--check] DIR: the show's icons, cut from one of its own
// frames: the greeting С новым 2000 годом written on the starry sky, with a
// comet passing. Writes DIR/hicolor/NxN/apps/newyear-show.png for each icon
// size and DIR/hicolor/scalable/apps/newyear-show.svg; for the web page
// DIR/web/icon-192.png and icon-512.png, the manifest's icons, and
// DIR/web/preview.png, the link preview: the whole frame at 4:3 in the
// 1200x630 picture that link previews show whole. With --check it compares
// what is in DIR with what it would write and changes nothing.
//
// newyear-make-icons --previews DIR YEAR...: the link preview of each year's
// own web page, DIR/YEAR/preview.png, the same frame of that year's show.
//
// The frame is taken at the VGA screen's 4:3 shape (each pixel 1.2 times as
// tall as wide): 240 columns of the frame's full 200 rows make a square.
// Small icons average many frame pixels each, which would leave the thin
// written strokes as a faint haze; they are brightened by how many frame
// pixels one icon pixel covers, so strokes stay bright while lone stars
// stay small.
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
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "backends/headless/Render.h"
#include "cli/YearOption.h"
#include "core/writing/Year.h"
#include "export/Export.h"
#include "export/FrameWriter.h"
#include "cli/OutputFile.h"
#include "machine/Platform.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kIconFrame = 142;  // the greeting written, a comet passing over новым
constexpr int kCropLeft = 40;            // columns 40..279: the greeting, centred
constexpr int kCropWidth = 240;          // 240 columns x 200 rows at 4:3 is a square
constexpr double kRowHeight = 1.2;
constexpr std::array<int, 6> kSizes = {16, 32, 48, 64, 128, 256};
constexpr std::array<int, 2> kWebSizes = {192, 512};
constexpr double kCornerRadius = 0.125;  // of the side
constexpr int kPreviewWidth = 1200;
constexpr int kPreviewHeight = 630;
constexpr int kPreviewPictureWidth = kPreviewHeight * 4 / 3;  // 840

class KeepFrame final : public newyear::FrameWriter {
 public:
  void WriteFrame(const std::uint8_t* frame, std::int64_t) override { kept.assign(frame, frame + newyear::kFrameBytes); }
  void Finish() override {}
  std::vector<std::uint8_t> kept;
};

double ToLinear(std::uint8_t v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t FromLinear(double c) {
  c = std::clamp(c, 0.0, 1.0);
  const double v = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(v * 255.0));
}

// How much of the side-1 pixel at (x, y) lies inside the rounded square of
// side n, from 8x8 samples.
double CornerCoverage(int x, int y, int n) {
  const double r = kCornerRadius * n;
  int inside = 0;
  for (int sy = 0; sy < 8; ++sy) {
    for (int sx = 0; sx < 8; ++sx) {
      const double px = x + (sx + 0.5) / 8;
      const double py = y + (sy + 0.5) / 8;
      const double dx = std::max({r - px, px - (n - r), 0.0});
      const double dy = std::max({r - py, py - (n - r), 0.0});
      if (dx * dx + dy * dy <= r * r) ++inside;
    }
  }
  return inside / 64.0;
}

// The mean colour, in linear light, of the frame's area from column x0 to x1
// and row y0 to y1 (fractions of a pixel count by their share).
std::array<double, 3> MeanColour(const std::vector<std::uint8_t>& frame, const newyear::ColourTable& colours,
                                 double x0, double x1, double y0, double y1) {
  std::array<double, 3> sum{};
  for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)) && y < newyear::kScreenHeight; ++y) {
    const double wy = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
    for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)) && x < newyear::kScreenWidth; ++x) {
      const double w = wy * (std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x)));
      const newyear::Rgb c = colours[frame[static_cast<std::size_t>(y * newyear::kScreenWidth + x)]];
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
std::vector<std::uint8_t> IconPixels(const std::vector<std::uint8_t>& frame, const newyear::ColourTable& colours,
                                     int n) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 4);
  const double side = static_cast<double>(kCropWidth) / n;  // frame columns per icon pixel
  const double gain = std::max(1.0, std::pow(side, 0.85));
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const double x0 = kCropLeft + i * side;
      const std::array<double, 3> mean =
          MeanColour(frame, colours, x0, x0 + side, j * side / kRowHeight, (j + 1) * side / kRowHeight);
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(j) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)) * 4];
      for (int k = 0; k < 3; ++k) out[k] = FromLinear(mean[static_cast<std::size_t>(k)] * gain);
      out[3] = static_cast<std::uint8_t>(std::lround(255.0 * CornerCoverage(i, j, n)));
    }
  }
  return rgba;
}

// The link preview, RGBA: the whole frame at 4:3, centred on black.
std::vector<std::uint8_t> PreviewPixels(const std::vector<std::uint8_t>& frame, const newyear::ColourTable& colours) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kPreviewWidth) * kPreviewHeight * 4);
  const int left = (kPreviewWidth - kPreviewPictureWidth) / 2;
  const double columns = static_cast<double>(newyear::kScreenWidth) / kPreviewPictureWidth;  // per preview pixel
  const double rows = static_cast<double>(newyear::kScreenHeight) / kPreviewHeight;
  for (int j = 0; j < kPreviewHeight; ++j) {
    for (int i = 0; i < kPreviewWidth; ++i) {
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(j) * kPreviewWidth + static_cast<std::size_t>(i)) * 4];
      out[3] = 255;
      const int p = i - left;
      if (p < 0 || p >= kPreviewPictureWidth) continue;
      const std::array<double, 3> mean = MeanColour(frame, colours, p * columns, (p + 1) * columns, j * rows, (j + 1) * rows);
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

// The frame as squares of its pixels, one path per colour, black sky
// behind, inside the same rounded square.
std::string IconSvg(const std::vector<std::uint8_t>& frame, const newyear::ColourTable& colours) {
  std::map<std::string, std::string> paths;  // colour -> path data
  for (int y = 0; y < newyear::kScreenHeight; ++y) {
    for (int x = kCropLeft; x < kCropLeft + kCropWidth;) {
      const std::uint8_t index = frame[static_cast<std::size_t>(y * newyear::kScreenWidth + x)];
      int run = 1;
      while (x + run < kCropLeft + kCropWidth && frame[static_cast<std::size_t>(y * newyear::kScreenWidth + x + run)] == index) ++run;
      const newyear::Rgb c = colours[index];
      if (c.red != 0 || c.green != 0 || c.blue != 0) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", c.red, c.green, c.blue);
        char step[64];
        // Rows 1.2 high: row y spans 6y/5 .. 6(y+1)/5.
        std::snprintf(step, sizeof step, "M%d %gh%dv1.2h-%dz", x - kCropLeft, y * 1.2, run, run);
        paths[colour] += step;
      }
      x += run;
    }
  }
  std::ostringstream svg;
  const double r = kCornerRadius * kCropWidth;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 240 240\" width=\"256\" height=\"256\">\n"
      << "<title>С новым годом</title>\n"
      << "<clipPath id=\"corners\"><rect width=\"240\" height=\"240\" rx=\"" << r << "\"/></clipPath>\n"
      << "<g clip-path=\"url(#corners)\" shape-rendering=\"crispEdges\">\n"
      << "<rect width=\"240\" height=\"240\" fill=\"#000\"/>\n";
  for (const auto& [colour, data] : paths) svg << "<path fill=\"" << colour << "\" d=\"" << data << "\"/>\n";
  svg << "</g>\n</svg>\n";
  return svg.str();
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const void* data, std::size_t bytes) {
  fs::create_directories(path.parent_path());
  newyear::OutputFile out(path.string());
  out.Write(data, bytes);
  out.Commit();
}

}  // namespace

// One link preview per year, for the web page's pages of the years.
int WritePreviews(const fs::path& dir, const std::vector<std::string>& years) {
  std::vector<std::int32_t> parsed;
  for (const std::string& text : years) {
    const std::optional<std::int32_t> year = newyear::ParseYear(text);
    if (!year) {
      std::cerr << "newyear-make-icons: " << newyear::YearRefusal(text) << "\n";
      return 2;
    }
    parsed.push_back(*year);
  }
  const newyear::ColourTable colours = newyear::ShowColourTable();
  for (const std::int32_t year : parsed) {
    KeepFrame keep;
    newyear::RenderFrames({kIconFrame, kIconFrame, year}, {&keep});
    const std::vector<std::uint8_t> png =
        EncodePng(PreviewPixels(keep.kept, colours), kPreviewWidth, kPreviewHeight, true);
    WriteFile(dir / std::to_string(year) / "preview.png", png.data(), png.size());
  }
  return 0;
}

int main(int argc, char** argv) try {
  if (argc >= 3 && std::string(argv[1]) == "--previews") {
    return WritePreviews(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  }
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::cerr << "usage: newyear-make-icons [--check] DIR | --previews DIR YEAR...\n";
    return 2;
  }
  const fs::path dir = argv[argc - 1];
  KeepFrame keep;
  newyear::RenderFrames({kIconFrame, kIconFrame}, {&keep});
  const newyear::ColourTable colours = newyear::ShowColourTable();

  struct Picture {
    fs::path path;
    int width;
    int height;
    bool opaque;
    std::vector<std::uint8_t> rgba;
  };
  std::vector<Picture> pictures;
  pictures.reserve(kSizes.size() + kWebSizes.size() + 1);
  for (const int n : kSizes) {
    pictures.push_back({dir / "hicolor" / (std::to_string(n) + "x" + std::to_string(n)) / "apps" / "newyear-show.png",
                        n, n, false, IconPixels(keep.kept, colours, n)});
  }
  for (const int n : kWebSizes) {
    pictures.push_back({dir / "web" / ("icon-" + std::to_string(n) + ".png"), n, n, false, IconPixels(keep.kept, colours, n)});
  }
  pictures.push_back({dir / "web" / "preview.png", kPreviewWidth, kPreviewHeight, true, PreviewPixels(keep.kept, colours)});

  int differing = 0;
  for (const Picture& picture : pictures) {
    if (check) {
      std::vector<std::uint8_t> have;
      int width = 0;
      int height = 0;
      if (!DecodePng(picture.path, have, width, height) || width != picture.width || height != picture.height ||
          have != picture.rgba) {
        std::cerr << "newyear-make-icons: " << picture.path.string() << " is not the picture cut from the show\n";
        ++differing;
      }
    } else {
      const std::vector<std::uint8_t> png = EncodePng(picture.rgba, picture.width, picture.height, picture.opaque);
      WriteFile(picture.path, png.data(), png.size());
    }
  }
  const fs::path svgPath = dir / "hicolor" / "scalable" / "apps" / "newyear-show.svg";
  const std::string svg = IconSvg(keep.kept, colours);
  if (check) {
    if (ReadAll(svgPath) != svg) {
      std::cerr << "newyear-make-icons: " << svgPath.string() << " is not the icon cut from the show\n";
      ++differing;
    }
    if (differing != 0) return 1;
    std::cout << "newyear-make-icons: the icons in " << dir.string() << " are the show's\n";
  } else {
    WriteFile(svgPath, svg.data(), svg.size());
  }
  return 0;
} catch (const std::exception& e) {
  std::cerr << "newyear-make-icons: " << e.what() << "\n";
  return 1;
}
