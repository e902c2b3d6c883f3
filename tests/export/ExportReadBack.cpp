/*
 * Decodes GIF and PNG files into plain structs that tests can compare, and handles the temporary
 * folders such files can live in. ReadGif lets giflib load the whole file, then replays the images
 * in order on one canvas of colour indices, storing a copy after each image and applying that
 * image's disposal before the next. ReadPng owns the file handle and the buffers while DecodePng
 * drives libpng, whose errors come back by longjmp and are turned into exceptions only after
 * libpng's structs are freed.
 */
#include "ExportReadBack.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace newyear::testing {

namespace {

// GifErrorString returns null for a code it does not know, and building a string from null would
// be undefined, so "?" stands in.
std::string GifFailure(const std::string& path, int code) {
  const char* text = GifErrorString(code);
  return "giflib cannot read '" + path + "': " + (text ? text : "?");
}

// Fields of info keep their -1 defaults when the image has no graphic control block, which is how
// a caller tells a missing delay from a delay of 0.
void ReadImageExtensions(const SavedImage& saved, DecodedGif& gif, GifImageInfo& info) {
  for (int e = 0; e < saved.ExtensionBlockCount; ++e) {
    const ExtensionBlock& block = saved.ExtensionBlocks[e];
    if (block.Function == GRAPHICS_EXT_FUNC_CODE) {
      GraphicsControlBlock control{};
      if (DGifExtensionToGCB(static_cast<std::size_t>(block.ByteCount), block.Bytes, &control) == GIF_OK) {
        info.delay = control.DelayTime;
        info.disposal = control.DisposalMode;
        info.transparentIndex = control.TransparentColor;
      }
    } else if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
               std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
      // Counted even when the data block after it is malformed, so the count can be 1 while
      // loopCount is still -1.
      ++gif.loopExtensions;
      // The data follows in the next block, as a continuation.
      if (e + 1 < saved.ExtensionBlockCount) {
        const ExtensionBlock& data = saved.ExtensionBlocks[e + 1];
        if (data.Function == CONTINUE_EXT_FUNC_CODE && data.ByteCount == 3 && data.Bytes[0] == 1) {
          // The count is stored low byte first: bytes 44 and 1 give 44 + 256 = 300.
          gif.loopCount = data.Bytes[1] | (data.Bytes[2] << 8);
        }
      }
    }
  }
}

// One image drawn onto the canvas, its transparent pixels leaving what is there.
void DrawImage(const SavedImage& saved, const GifImageInfo& info, const DecodedGif& gif,
               std::vector<std::uint8_t>& canvas) {
  // Two strides are in play: the raster is as wide as the image, the canvas as wide as the screen.
  // For an image 4 wide at left 10, top 2 on a 320-wide canvas, its pixel (1, 1) is raster entry 5
  // and lands at 3 * 320 + 11 = 971.
  const auto width = static_cast<std::size_t>(gif.width);
  for (int y = 0; y < info.height; ++y) {
    for (int x = 0; x < info.width; ++x) {
      const int cx = info.left + x;
      const int cy = info.top + y;
      // An image may reach past the screen, and without this skip a column too far right would
      // wrap into the next canvas row.
      if (cx >= gif.width || cy >= gif.height) continue;
      const std::uint8_t pixel = saved.RasterBits[static_cast<std::size_t>(y) * static_cast<std::size_t>(info.width) +
                                                  static_cast<std::size_t>(x)];
      if (info.transparentIndex >= 0 && pixel == info.transparentIndex) continue;
      canvas[static_cast<std::size_t>(cy) * width + static_cast<std::size_t>(cx)] = pixel;
    }
  }
}

// What the next image is drawn on, as the image's disposal says.
void Dispose(const GifImageInfo& info, const DecodedGif& gif, std::uint8_t background,
             const std::vector<std::uint8_t>& beforeImage, std::vector<std::uint8_t>& canvas) {
  // The other disposal modes leave the image standing, so the next one is drawn over it.
  if (info.disposal != DISPOSE_BACKGROUND && info.disposal != DISPOSE_PREVIOUS) return;
  const auto width = static_cast<std::size_t>(gif.width);
  // Clipped to the screen as DrawImage is. The whole rectangle is reset, including pixels the
  // image left transparent.
  for (int y = info.top; y < std::min(gif.height, info.top + info.height); ++y) {
    for (int x = info.left; x < std::min(gif.width, info.left + info.width); ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
      canvas[at] = info.disposal == DISPOSE_BACKGROUND ? background : beforeImage[at];
    }
  }
}

}  // namespace

DecodedGif ReadGif(const std::string& path) {
  int code = 0;
  GifFileType* file = DGifOpenFileName(path.c_str(), &code);
  if (!file) throw std::runtime_error(GifFailure(path, code));
  if (DGifSlurp(file) != GIF_OK) {
    // Closing frees the GifFileType, so its error code has to be copied out first.
    const int error = file->Error;
    DGifCloseFile(file, &code);
    throw std::runtime_error(GifFailure(path, error));
  }
  DecodedGif gif;
  {
    // The signature is read from the raw bytes, independently of giflib. The seventh byte stays
    // zero and ends the string, and a failed open or short read gives an empty version.
    char header[7] = {};
    std::FILE* raw = std::fopen(path.c_str(), "rb");
    if (raw) {
      if (std::fread(header, 1, 6, raw) != 6) header[0] = '\0';
      std::fclose(raw);
    }
    gif.version = header;
  }
  gif.width = file->SWidth;
  gif.height = file->SHeight;
  gif.aspectByte = file->AspectByte;
  if (file->SColorMap) {
    gif.globalColourCount = file->SColorMap->ColorCount;
    for (int i = 0; i < std::min(256, gif.globalColourCount); ++i) {
      const GifColorType& c = file->SColorMap->Colors[i];
      gif.globalColours[static_cast<std::size_t>(i)] = Rgb{c.Red, c.Green, c.Blue};
    }
  }
  const auto width = static_cast<std::size_t>(gif.width);
  // The canvas starts filled with the background index, which shows wherever no image has drawn
  // yet.
  std::vector<std::uint8_t> canvas(width * static_cast<std::size_t>(gif.height),
                                   static_cast<std::uint8_t>(file->SBackGroundColor));
  for (int i = 0; i < file->ImageCount; ++i) {
    const SavedImage& saved = file->SavedImages[i];
    GifImageInfo info;
    info.left = saved.ImageDesc.Left;
    info.top = saved.ImageDesc.Top;
    info.width = saved.ImageDesc.Width;
    info.height = saved.ImageDesc.Height;
    ReadImageExtensions(saved, gif, info);
    // Copied before drawing because DISPOSE_PREVIOUS has to bring back what the image covered.
    const std::vector<std::uint8_t> beforeImage = canvas;
    DrawImage(saved, info, gif, canvas);
    // Stored between drawing and disposal: this is the picture a viewer sees, while the disposed
    // canvas is only the ground for the next image.
    gif.pictures.push_back(canvas);
    gif.images.push_back(info);
    Dispose(info, gif, static_cast<std::uint8_t>(file->SBackGroundColor), beforeImage, canvas);
  }
  DGifCloseFile(file, &code);
  return gif;
}

namespace {

// Handed to libpng as its error pointer, so the callback can leave its message where ReadPng finds
// it after the jump.
struct PngReadState {
  std::FILE* file = nullptr;
  char message[256] = {};
};

// libpng requires an error handler not to return. The text is copied, cut to 255 characters if
// longer, before control jumps to the setjmp in DecodePng.
void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings are dropped, so they neither print nor make a read fail.
void OnPngWarning(png_structp, png_const_charp) {}

// Reads into `out`, whose vectors are sized before any longjmp can happen.
bool DecodePng(PngReadState& state, DecodedPng& out, std::vector<std::uint8_t>& pixels, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp first returns 0 and reading goes on; any later libpng error returns here with 1 and
  // takes the cleanup path. The jump runs no destructors, so the vectors belong to ReadPng and not
  // to this function.
  if (!info || setjmp(png_jmpbuf(png))) {  // NOLINT(cert-err52-cpp): libpng reports its errors by longjmp
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, state.file);
  png_read_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.bitDepth = png_get_bit_depth(png, info);
  out.colourType = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  // The palette pointer refers to memory owned by libpng, so the entries are copied before the
  // structs are destroyed.
  if (png_get_PLTE(png, info, &palette, &entries) != 0) {
    out.palette.resize(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
      out.palette[static_cast<std::size_t>(i)] = Rgb{palette[i].red, palette[i].green, palette[i].blue};
    }
  }
  png_uint_32 xppu = 0;
  png_uint_32 yppu = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &xppu, &yppu, &unit) != 0) {
    out.hasPhys = true;
    out.xPixelsPerUnit = xppu;
    out.yPixelsPerUnit = yppu;
    out.physUnit = unit;
  }
  out.hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (out.bitDepth != 8 || out.colourType != PNG_COLOR_TYPE_PALETTE) {
    png_destroy_read_struct(&png, &info, nullptr);
    return true;  // the caller checks the type; no pixels are read
  }
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  pixels.resize(rowBytes * static_cast<std::size_t>(out.height));
  rows.resize(static_cast<std::size_t>(out.height));
  // Row pointers are taken only after pixels has its final size, as a later resize could move the
  // buffer and leave them dangling.
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + y * rowBytes;
  png_read_image(png, rows.data());
  // Reads on to the end of the file, so an error in the chunks after the pixels also fails the
  // decode.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

DecodedPng ReadPng(const std::string& path) {
  PngReadState state;
  state.file = std::fopen(path.c_str(), "rb");
  if (!state.file) throw std::runtime_error("cannot open '" + path + "'");
  DecodedPng out;
  // A PLTE chunk has at most 256 entries, so the resize in DecodePng needs no new allocation.
  out.palette.reserve(256);
  std::vector<std::uint8_t> pixels;
  std::vector<png_bytep> rows;
  const bool ok = DecodePng(state, out, pixels, rows);
  // Closed before the result is looked at, so a failed decode does not leak the handle when it
  // throws.
  std::fclose(state.file);
  if (!ok) throw std::runtime_error("libpng cannot read '" + path + "': " + state.message);
  out.pixels = std::move(pixels);
  return out;
}

// Directory iteration has no specified order, so sorting is what makes the list comparable.
// Subfolders are listed by name but not entered.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// mkdtemp overwrites the six X characters in place, so it gets a writable, zero-terminated copy of
// the pattern, which afterwards holds the real name.
std::string MakeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "newyear-export-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a temporary folder");
  return name.data();
}

// The error_code overload keeps cleanup from throwing over a folder that is missing or cannot be
// removed.
void RemoveTree(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace newyear::testing
