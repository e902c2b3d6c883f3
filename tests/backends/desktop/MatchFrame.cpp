// match-frame SHOT.ppm FRAMES.raw: reads a screenshot of the show's window
// (binary PPM) back to 320x200 palette colours and finds the frame of
// newyear-render's raw output (64,000 palette indices a frame) it shows.
// Prints "frame N" and exits 0 on a match; otherwise says why and exits 1.
//
// The picture is sampled at the centre of each frame pixel's area in the 4:3
// letterbox. Every picture pixel must be a palette colour (nearest scaling,
// no smoothing) and every bar pixel black. Palette entries that look alike
// (the black at the foot of each ramp and entry 0) are compared as one.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/scene/Palette.h"
#include "machine/PaletteLevels.h"
#include "machine/Platform.h"
#include "backends/desktop/Letterbox.h"

namespace {

using newyear::Rgb;

struct Image {
  int w = 0;
  int h = 0;
  std::vector<std::uint8_t> rgb;
  Rgb At(int x, int y) const {
    const std::size_t k = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x));
    return {rgb[k], rgb[k + 1], rgb[k + 2]};
  }
};

bool ReadPpm(const char* path, Image& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> image.w >> image.h >> maxValue;
  if (!in || magic != "P6" || maxValue != 255 || image.w <= 0 || image.h <= 0) return false;
  in.get();  // the single white space after the header
  image.rgb.resize(3 * static_cast<std::size_t>(image.w) * static_cast<std::size_t>(image.h));
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  return static_cast<bool>(in);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: match-frame SHOT.ppm FRAMES.raw\n";
    return 2;
  }
  Image shot;
  if (!ReadPpm(argv[1], shot)) {
    std::cerr << "match-frame: cannot read " << argv[1] << " as a binary 8-bit PPM\n";
    return 2;
  }
  // Each palette entry as it appears on screen, and one representative index per colour.
  std::array<int, 256> sameAs{};
  std::map<Rgb, int> byColour;
  for (int k = 0; k < 256; ++k) {
    const Rgb rgb = newyear::EightBitColour(newyear::ShowPaletteEntry(static_cast<std::uint8_t>(k)));
    sameAs[static_cast<std::size_t>(k)] = byColour.emplace(rgb, k).first->second;
  }
  const Rgb black{0, 0, 0};

  const newyear::PixelRect picture = newyear::LetterboxRect({shot.w, shot.h});
  std::cout << "window " << shot.w << "x" << shot.h << ", picture " << picture.w << "x" << picture.h << " at "
            << picture.x << "," << picture.y << "\n";
  long barsNotBlack = 0;
  long notPalette = 0;
  for (int y = 0; y < shot.h; ++y) {
    for (int x = 0; x < shot.w; ++x) {
      const bool inPicture = x >= picture.x && x < picture.x + picture.w && y >= picture.y && y < picture.y + picture.h;
      if (!inPicture && shot.At(x, y) != black) ++barsNotBlack;
      if (inPicture && byColour.count(shot.At(x, y)) == 0) ++notPalette;
    }
  }
  std::vector<int> seen(newyear::kFrameBytes);
  for (int sy = 0; sy < newyear::kScreenHeight; ++sy) {
    for (int sx = 0; sx < newyear::kScreenWidth; ++sx) {
      const int x = picture.x + (2 * sx + 1) * picture.w / (2 * newyear::kScreenWidth);
      const int y = picture.y + (2 * sy + 1) * picture.h / (2 * newyear::kScreenHeight);
      const auto found = byColour.find(shot.At(x, y));
      seen[static_cast<std::size_t>(sy * newyear::kScreenWidth + sx)] = found == byColour.end() ? -1 : found->second;
    }
  }

  std::ifstream frames(argv[2], std::ios::binary);
  std::vector<std::uint8_t> frame(newyear::kFrameBytes);
  long best = -1;
  long bestFrame = 0;
  long matched = 0;
  for (long number = 1; frames.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
       ++number) {
    long differing = 0;
    for (std::size_t k = 0; k < frame.size(); ++k) {
      if (sameAs[frame[k]] != seen[k]) ++differing;
    }
    if (best < 0 || differing < best) {
      best = differing;
      bestFrame = number;
    }
    if (differing == 0 && matched == 0) matched = number;
  }
  if (best < 0) {
    std::cerr << "match-frame: no frames in " << argv[2] << "\n";
    return 2;
  }
  if (barsNotBlack != 0) std::cout << barsNotBlack << " bar pixels are not black\n";
  if (notPalette != 0) std::cout << notPalette << " picture pixels are not palette colours (smoothed?)\n";
  if (matched == 0) std::cout << "no frame matches; the nearest is frame " << bestFrame << " with " << best << " pixels differing\n";
  if (matched == 0 || barsNotBlack != 0 || notPalette != 0) return 1;
  std::cout << "frame " << matched << "\n";
  return 0;
}
