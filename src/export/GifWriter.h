// An animated GIF through giflib: a looping GIF89a with one global colour
// table, each image shown for its own delay. Lossless and kept small with the
// format's own means: after the first image only the rectangle that changed
// is stored, and, where that encodes smaller, the pixels in it that did not
// change are stored as a spare index marked transparent. Images are left in
// place ("do not dispose"), so the picture shown is always exactly the last
// image written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/IndexedImage.h"
#include "cli/OutputFile.h"

namespace newyear {

struct GifAnimation {
  int width = 0;
  int height = 0;
  ColourTable colours{};
  // An index the images do not use, free to mean "unchanged". An image that
  // does use it in a changed pixel is simply stored without transparency.
  // Without one, every image is stored opaque.
  std::optional<std::uint8_t> spareIndex;
};

class GifWriter {
 public:
  // Throws OutputError when the file cannot be created or written.
  GifWriter(const Destination& destination, const GifAnimation& animation);
  GifWriter(const std::string& path, const GifAnimation& animation) : GifWriter(Destination::Find(path), animation) {}
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // The next image, animation.width x animation.height, shown for
  // delayCentiseconds (0..65535) before the next one. Throws OutputError.
  void WriteImage(const IndexedImage& image, int delayCentiseconds);
  // Writes the trailer and renames the file into place. Throws OutputError.
  void Finish();

  std::uint64_t BytesWritten() const;

  struct Stream;  // one giflib encoder and where its bytes go

 private:
  struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
  };
  Rect ChangedRect(const IndexedImage& image) const;
  // The rectangle of `image` into opaque_ as it is, and (when possible) into
  // transparent_ with every unchanged pixel the spare index; true when the
  // transparent form was made.
  bool CopyRect(const IndexedImage& image, const Rect& rect, bool first);

  GifAnimation animation_;
  OutputFile file_;
  std::unique_ptr<Stream> out_;
  std::vector<std::uint8_t> previous_;
  std::vector<std::uint8_t> opaque_;
  std::vector<std::uint8_t> transparent_;
  bool finished_ = false;
};

}  // namespace newyear
