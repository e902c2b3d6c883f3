// Reading export files back with the format libraries' own decoders
// (giflib's DGifSlurp, libpng's reader), for the export tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/IndexedImage.h"

namespace newyear::testing {

struct GifImageInfo {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int delay = -1;  // centiseconds, -1 without a graphic control extension
  int disposal = -1;
  int transparentIndex = -1;  // -1: none
};

struct DecodedGif {
  std::string version;  // the file's first six bytes: "GIF89a" or "GIF87a"
  int width = 0;
  int height = 0;
  int globalColourCount = 0;  // 0 without a global colour table
  ColourTable globalColours{};
  int aspectByte = 0;
  int loopExtensions = 0;  // NETSCAPE2.0 application extensions found
  int loopCount = -1;      // their repeat count (0: forever)
  std::vector<GifImageInfo> images;
  // The picture shown after each image: the canvas with every image so far
  // drawn as the format says (transparency, disposal), width * height indices.
  std::vector<std::vector<std::uint8_t>> pictures;
};

// Throws std::runtime_error when giflib cannot read the file.
DecodedGif ReadGif(const std::string& path);

struct DecodedPng {
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colourType = -1;
  std::vector<Rgb> palette;  // the PLTE entries
  bool hasPhys = false;
  std::uint32_t xPixelsPerUnit = 0;
  std::uint32_t yPixelsPerUnit = 0;
  int physUnit = -1;
  bool hasTransparency = false;      // a tRNS chunk
  std::vector<std::uint8_t> pixels;  // width * height indices
};

// Throws std::runtime_error when libpng cannot read the file.
DecodedPng ReadPng(const std::string& path);

// The files in a folder (names only), sorted.
std::vector<std::string> FilesIn(const std::string& folder);

// A fresh empty folder under the system's temporary folder.
std::string MakeTempFolder();
void RemoveTree(const std::string& folder);

}  // namespace newyear::testing
