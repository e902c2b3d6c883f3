// match-frame SHOT.ppm FRAMES.raw: reads a screenshot of the show's window
// (binary PPM) back to 320x200 palette colours and finds the frame of
// newyear-render's raw output (64,000 palette indices a frame) it shows.
// Prints "frame N" and exits 0 on a match; otherwise says why and exits 1,
// or 3 for a picture of the show's palette in its letterbox that is no frame
// of FRAMES (as a show held up by a busy machine shows, see watch-presents).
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
#include "machine/Letterbox.h"
#include "machine/PaletteLevels.h"
#include "machine/Platform.h"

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

// Each palette entry as it appears on screen, with one representative index per colour.
struct ScreenColours {
  std::array<int, 256> sameAs{};  // the representative of each entry
  std::map<Rgb, int> byColour;
};

ScreenColours MakeScreenColours() {
  ScreenColours colours;
  for (int k = 0; k < 256; ++k) {
    const Rgb rgb = newyear::EightBitColour(newyear::ShowPaletteEntry(static_cast<std::uint8_t>(k)));
    colours.sameAs[static_cast<std::size_t>(k)] = colours.byColour.emplace(rgb, k).first->second;
  }
  return colours;
}

struct StrayPixels {
  long barsNotBlack = 0;
  long notPalette = 0;
};

StrayPixels CountStrayPixels(const Image& shot, const newyear::PixelRect& picture, const ScreenColours& colours) {
  const Rgb black{0, 0, 0};
  StrayPixels stray;
  for (int y = 0; y < shot.h; ++y) {
    for (int x = 0; x < shot.w; ++x) {
      const bool inPicture = x >= picture.x && x < picture.x + picture.w && y >= picture.y && y < picture.y + picture.h;
      if (!inPicture && shot.At(x, y) != black) ++stray.barsNotBlack;
      if (inPicture && colours.byColour.count(shot.At(x, y)) == 0) ++stray.notPalette;
    }
  }
  return stray;
}

// The representative entry under each frame pixel's centre, -1 for no palette colour.
std::vector<int> SampleCentres(const Image& shot, const newyear::PixelRect& picture, const ScreenColours& colours) {
  std::vector<int> seen(newyear::kFrameBytes);
  for (int sy = 0; sy < newyear::kScreenHeight; ++sy) {
    for (int sx = 0; sx < newyear::kScreenWidth; ++sx) {
      const int x = picture.x + (2 * sx + 1) * picture.w / (2 * newyear::kScreenWidth);
      const int y = picture.y + (2 * sy + 1) * picture.h / (2 * newyear::kScreenHeight);
      const auto found = colours.byColour.find(shot.At(x, y));
      seen[static_cast<std::size_t>(sy * newyear::kScreenWidth + sx)] =
          found == colours.byColour.end() ? -1 : found->second;
    }
  }
  return seen;
}

struct Match {
  long best = -1;  // the fewest pixels differing; -1: no frames
  long bestFrame = 0;
  long matched = 0;  // the first frame with none differing, or 0
};

Match FindFrame(std::istream& frames, const std::vector<int>& seen, const ScreenColours& colours) {
  std::vector<std::uint8_t> frame(newyear::kFrameBytes);
  Match match;
  for (long number = 1; frames.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
       ++number) {
    long differing = 0;
    for (std::size_t k = 0; k < frame.size(); ++k) {
      if (colours.sameAs[frame[k]] != seen[k]) ++differing;
    }
    if (match.best < 0 || differing < match.best) {
      match.best = differing;
      match.bestFrame = number;
    }
    if (differing == 0 && match.matched == 0) match.matched = number;
  }
  return match;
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
  const ScreenColours colours = MakeScreenColours();
  const newyear::PixelRect picture = newyear::LetterboxRect({shot.w, shot.h});
  std::cout << "window " << shot.w << "x" << shot.h << ", picture " << picture.w << "x" << picture.h << " at "
            << picture.x << "," << picture.y << "\n";
  const StrayPixels stray = CountStrayPixels(shot, picture, colours);
  std::ifstream frames(argv[2], std::ios::binary);
  const Match match = FindFrame(frames, SampleCentres(shot, picture, colours), colours);
  if (match.best < 0) {
    std::cerr << "match-frame: no frames in " << argv[2] << "\n";
    return 2;
  }
  if (stray.barsNotBlack != 0) std::cout << stray.barsNotBlack << " bar pixels are not black\n";
  if (stray.notPalette != 0) std::cout << stray.notPalette << " picture pixels are not palette colours (smoothed?)\n";
  if (match.matched == 0) {
    std::cout << "no frame matches; the nearest is frame " << match.bestFrame << " with " << match.best
              << " pixels differing\n";
  }
  if (stray.barsNotBlack != 0 || stray.notPalette != 0) return 1;
  if (match.matched == 0) return 3;
  std::cout << "frame " << match.matched << "\n";
  return 0;
}
