#include "export/GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

#include "cli/Translate.h"

namespace newyear {

namespace {

constexpr int kColourBits = 8;

// How often consecutive pixels differ along the scan.
std::size_t ValueChanges(const std::vector<std::uint8_t>& pixels, std::size_t count) {
  std::size_t changes = 0;
  for (std::size_t i = 1; i < count; ++i) changes += static_cast<std::size_t>(pixels[i] != pixels[i - 1]);
  return changes;
}

// What failed, with %1% for the file's name and %2% for giflib's reason.
constexpr const char* kCannotStart = ForTranslation("cannot start GIF '%1%': %2%");
constexpr const char* kCannotWrite = ForTranslation("cannot write '%1%': %2%");

std::string GifError(int code) {
  const char* text = GifErrorString(code);
  return text ? text : Translate("unknown giflib error");
}

}  // namespace

// The giflib encoder and the file its bytes go to. giflib is C: nothing may
// be thrown through it, so a failed write is remembered here and reported
// once giflib has returned.
struct GifWriter::Stream {
  // giflib hands over a few hundred bytes at a time; they reach the file in
  // blocks of this size instead.
  static constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;

  OutputFile* file = nullptr;
  std::uint64_t bytes = 0;
  std::vector<std::uint8_t> block;
  bool failed = false;
  std::string error;
  GifFileType* gif = nullptr;

  Stream(OutputFile* target, const GifAnimation& animation) : file(target) {
    block.reserve(kBlockBytes);
    int code = 0;
    gif = EGifOpen(this, &Stream::Sink, &code);
    if (!gif) throw OutputError(Describe(kCannotStart, code));
    try {
      Begin(animation);
    } catch (...) {
      Abandon();
      throw;
    }
  }

  ~Stream() { Abandon(); }

  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  void Abandon() noexcept {
    if (!gif) return;
    failed = true;  // an abandoned stream writes no trailer
    int code = 0;
    EGifCloseFile(gif, &code);
    gif = nullptr;
  }

  // The header, the logical screen with the global colour table, and the loop.
  void Begin(const GifAnimation& animation) {
    EGifSetGifVersion(gif, true);  // GIF89a: needed for delays, transparency and looping
    std::array<GifColorType, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
      colours[i] = GifColorType{animation.colours[i].red, animation.colours[i].green, animation.colours[i].blue};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    if (!map) throw OutputError(Translate("cannot start GIF: out of memory"));
    const int status = EGifPutScreenDesc(gif, animation.width, animation.height, kColourBits, 0, map);
    GifFreeMapObject(map);  // the encoder keeps its own copy
    Check(status, kCannotWrite);
    // The application extension browsers and viewers read as "repeat forever".
    static const char kNetscape[] = "NETSCAPE2.0";
    const GifByteType loopForever[3] = {1, 0, 0};  // sub-block 1, repeat count 0 = forever
    Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), kCannotWrite);
    Check(EGifPutExtensionBlock(gif, 11, kNetscape), kCannotWrite);
    Check(EGifPutExtensionBlock(gif, 3, loopForever), kCannotWrite);
    Check(EGifPutExtensionTrailer(gif), kCannotWrite);
  }

  static int Sink(GifFileType* gif, const GifByteType* data, int length) {
    auto* self = static_cast<Stream*>(gif->UserData);
    if (self->failed || length < 0) return 0;
    self->block.insert(self->block.end(), data, data + length);
    if (self->block.size() >= kBlockBytes && !self->WriteBlock()) return 0;
    self->bytes += static_cast<std::uint64_t>(length);
    return length;
  }

  // Hands the block to the file; false, with the failure remembered, when that fails.
  bool WriteBlock() noexcept {
    try {
      file->Write(block.data(), block.size());
    } catch (const std::exception& e) {
      failed = true;
      error = e.what();
      return false;
    }
    block.clear();
    return true;
  }

  std::string Describe(const char* what, int code) const {
    if (!error.empty()) return error;
    return Translate(what, file->Path(), GifError(code));
  }

  void Check(int status, const char* what) const {
    if (status == GIF_ERROR) throw OutputError(Describe(what, gif ? gif->Error : 0));
  }

  // One image: its control block, its descriptor and its pixels (width * height).
  void PutImage(int left, int top, int width, int height, int delay, int transparentIndex, std::uint8_t* pixels) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = transparentIndex;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension), kCannotWrite);
    Check(EGifPutImageDesc(gif, left, top, width, height, false, nullptr), kCannotWrite);
    for (int y = 0; y < height; ++y) {
      Check(EGifPutLine(gif, pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), width),
            kCannotWrite);
    }
  }

  void Close() {
    int code = 0;
    GifFileType* closing = gif;
    gif = nullptr;
    if (EGifCloseFile(closing, &code) == GIF_ERROR) throw OutputError(Describe(kCannotWrite, code));
    if (!failed) WriteBlock();
    if (failed) throw OutputError(Describe(kCannotWrite, code));
  }
};

GifWriter::GifWriter(const Destination& destination, const GifAnimation& animation)
    : animation_(animation), file_(destination) {
  if (animation.width < 1 || animation.height < 1 || animation.width > 65535 || animation.height > 65535) {
    throw std::invalid_argument("GIF size out of range");
  }
  out_ = std::make_unique<Stream>(&file_, animation_);
}

GifWriter::~GifWriter() = default;

std::uint64_t GifWriter::BytesWritten() const { return out_ ? out_->bytes : 0; }

GifWriter::Rect GifWriter::ChangedRect(const IndexedImage& image) const {
  const auto width = static_cast<std::size_t>(image.width);
  const std::uint8_t* before = previous_.data();
  auto rowDiffers = [&](int y) {
    const std::size_t at = static_cast<std::size_t>(y) * width;
    return std::memcmp(before + at, image.pixels.data() + at, width) != 0;
  };
  int top = 0;
  while (top < image.height && !rowDiffers(top)) ++top;
  if (top == image.height) return {};
  int bottom = image.height - 1;
  while (!rowDiffers(bottom)) --bottom;
  int left = image.width;
  int right = -1;
  for (int y = top; y <= bottom; ++y) {
    const std::uint8_t* a = before + static_cast<std::size_t>(y) * width;
    const std::uint8_t* b = image.Row(y);
    int x = 0;
    while (x < left && a[x] == b[x]) ++x;
    left = std::min(left, x);
    x = image.width - 1;
    while (x > right && a[x] == b[x]) --x;
    right = std::max(right, x);
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

bool GifWriter::CopyRect(const IndexedImage& image, const Rect& rect, bool first) {
  const auto rowLength = static_cast<std::size_t>(rect.width);
  const std::size_t area = rowLength * static_cast<std::size_t>(rect.height);
  const auto imageWidth = static_cast<std::size_t>(image.width);
  auto offset = [&](int y) {
    return static_cast<std::size_t>(rect.top + y) * imageWidth + static_cast<std::size_t>(rect.left);
  };

  // The plain form: the rectangle as it is.
  opaque_.resize(area);
  for (int y = 0; y < rect.height; ++y) {
    std::memcpy(opaque_.data() + static_cast<std::size_t>(y) * rowLength, image.pixels.data() + offset(y), rowLength);
  }

  // The transparent form: every unchanged pixel becomes the spare index.
  // It needs a spare index that no changed pixel uses.
  bool transparentPossible = !first && animation_.spareIndex.has_value();
  if (transparentPossible) {
    const std::uint8_t spare = *animation_.spareIndex;
    transparent_.resize(area);
    for (int y = 0; y < rect.height && transparentPossible; ++y) {
      const std::uint8_t* now = image.pixels.data() + offset(y);
      const std::uint8_t* before = previous_.data() + offset(y);
      std::uint8_t* out = transparent_.data() + static_cast<std::size_t>(y) * rowLength;
      for (std::size_t x = 0; x < rowLength; ++x) {
        const bool same = now[x] == before[x];
        if (!same && now[x] == spare) transparentPossible = false;
        out[x] = same ? spare : now[x];
      }
    }
  }
  return transparentPossible;
}

void GifWriter::WriteImage(const IndexedImage& image, int delayCentiseconds) {
  if (finished_) throw std::logic_error("GIF already finished");
  if (image.width != animation_.width || image.height != animation_.height) {
    throw std::invalid_argument("GIF image size differs from the animation's");
  }
  if (delayCentiseconds < 0 || delayCentiseconds > 65535) throw std::invalid_argument("GIF delay out of range");

  const bool first = previous_.empty();
  Rect rect{0, 0, image.width, image.height};
  if (!first) {
    rect = ChangedRect(image);
    // Nothing changed: the format still wants an image, so one pixel is kept.
    if (rect.width == 0) rect = {0, 0, 1, 1};
  }
  const std::size_t area = static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
  const bool transparentPossible = CopyRect(image, rect, first);

  // LZW's cost follows the number of places where the scan switches from
  // one value to another; the transparent form is kept where it has fewer.
  const bool useTransparent = transparentPossible && ValueChanges(transparent_, area) < ValueChanges(opaque_, area);
  out_->PutImage(rect.left, rect.top, rect.width, rect.height, delayCentiseconds,
                 useTransparent ? *animation_.spareIndex : NO_TRANSPARENT_COLOR,
                 useTransparent ? transparent_.data() : opaque_.data());
  previous_ = image.pixels;
}

void GifWriter::Finish() {
  if (finished_) return;
  if (previous_.empty()) throw std::logic_error("a GIF needs at least one image");
  if (!out_->gif) throw std::logic_error("GIF closing failed before");
  out_->Close();
  file_.Commit();
  finished_ = true;
}

}  // namespace newyear
