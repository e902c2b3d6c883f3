// PNG files through libpng: 8-bit palettised images with a full 256-entry
// PLTE, optionally with a pHYs chunk giving the pixels' shape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/IndexedImage.h"

namespace newyear {

// Pixels per unit along x and y with the unit unknown: only the ratio counts.
struct PngPixelShape {
  std::uint32_t xPixelsPerUnit = 1;
  std::uint32_t yPixelsPerUnit = 1;
};

class PngWriter {
 public:
  PngWriter(const ColourTable& colours, std::optional<PngPixelShape> shape) : colours_(colours), shape_(shape) {}

  // One complete file, written under a temporary name and renamed into place.
  // Throws OutputError.
  void WriteFile(const std::string& path, const IndexedImage& image) const;

  // The bytes of the file for `image`, made in memory; safe to call from
  // several threads at once. Throws OutputError naming `path` when libpng fails.
  std::vector<std::uint8_t> Encode(const std::string& path, const IndexedImage& image) const;
  // Writes bytes made by Encode as one complete file. Throws OutputError.
  static void WriteEncoded(const std::string& path, const std::vector<std::uint8_t>& bytes);

 private:
  ColourTable colours_;
  std::optional<PngPixelShape> shape_;
};

}  // namespace newyear
