#include "export/PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <exception>
#include <stdexcept>
#include <vector>

#include "cli/OutputFile.h"
#include "cli/Translate.h"

namespace newyear {

namespace {

// What a failed allocation inside libpng's write is called (libpng's own
// messages are passed on as it words them).
constexpr const char* kOutOfMemory = ForTranslation("out of memory");

// libpng is C and reports errors by longjmp: nothing may be thrown through
// it. Failures are remembered here and turned into exceptions once libpng
// has returned.
struct PngSink {
  std::vector<std::uint8_t>* bytes = nullptr;
  std::string writeError;    // from memory, already naming the file
  std::string libraryError;  // from libpng
};

void WriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    sink->bytes->insert(sink->bytes->end(), data, data + length);
  } catch (const std::exception& e) {
    sink->writeError = e.what();
    failed = true;
  }
  if (failed) png_error(png, kOutOfMemory);  // leaves by longjmp, outside the handler
}

void FlushData(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  if (sink->libraryError.empty()) sink->libraryError = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

struct PngSettings {
  int width;
  int height;
  const png_color* palette;
  bool withShape;
  png_uint_32 xPixelsPerUnit;
  png_uint_32 yPixelsPerUnit;
  png_bytepp rows;
};

// Only trivially destructible locals live here, as longjmp skips destructors.
bool EncodeTo(PngSink& sink, const PngSettings& settings) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {  // NOLINT(cert-err52-cpp): libpng reports its errors by longjmp
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, WriteData, FlushData);
  png_set_IHDR(png, info, static_cast<png_uint_32>(settings.width), static_cast<png_uint_32>(settings.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, settings.palette, 256);
  // These pictures are mostly rows like the one above (scaled rows repeat,
  // the sky is black): the Up filter leaves long runs of zeros, which
  // run-length matching finds at a fraction of the default search's cost,
  // and the files come out smaller too.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_strategy(png, Z_RLE);
  if (settings.withShape) {
    png_set_pHYs(png, info, settings.xPixelsPerUnit, settings.yPixelsPerUnit, PNG_RESOLUTION_UNKNOWN);
  }
  png_set_rows(png, info, settings.rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> PngWriter::Encode(const std::string& path, const IndexedImage& image) const {
  if (image.width < 1 || image.height < 1) throw std::invalid_argument("empty PNG image");
  std::array<png_color, 256> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = png_color{colours_[i].red, colours_[i].green, colours_[i].blue};
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    // libpng only reads the rows; its interface is not const.
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(image.Row(y));
  }
  std::vector<std::uint8_t> bytes;
  PngSink sink;
  sink.bytes = &bytes;
  const PngSettings settings{image.width,
                             image.height,
                             palette.data(),
                             shape_.has_value(),
                             shape_ ? shape_->xPixelsPerUnit : 0,
                             shape_ ? shape_->yPixelsPerUnit : 0,
                             rows.data()};
  if (!EncodeTo(sink, settings)) {
    const bool outOfMemory = sink.libraryError.empty() || sink.libraryError == kOutOfMemory;
    throw OutputError(
        Translate("cannot write '%1%': libpng: %2%", path, outOfMemory ? Translate(kOutOfMemory) : sink.libraryError));
  }
  return bytes;
}

void PngWriter::WriteEncoded(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  OutputFile file(path);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

void PngWriter::WriteFile(const std::string& path, const IndexedImage& image) const {
  WriteEncoded(path, Encode(path, image));
}

}  // namespace newyear
