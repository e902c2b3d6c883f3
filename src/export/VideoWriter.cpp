#include "export/VideoWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace newyear {

namespace {

constexpr int kIoBufferBytes = 1 << 16;

struct Option {
  const char* key;
  const char* value;
};

// What each format is made of. The lossy encoders run at fast settings with
// a constant quality that keeps the ramps' dim steps; FFV1 takes its fastest
// coder (bench/export has the times and sizes).
struct FormatInfo {
  VideoFormat format;
  const char* extension;
  const char* muxer;
  const char* encoder;
  const char* label;  // for messages
  AVPixelFormat pixelFormat;
  std::array<Option, 5> encoderOptions;
  std::array<Option, 1> muxerOptions;
};

const FormatInfo kFormats[] = {
    {VideoFormat::kMp4,
     ".mp4",
     "mp4",
     "libx264",
     "H.264",
     AV_PIX_FMT_YUV420P,
     {{{"preset", "veryfast"},
       {"crf", "28"},
       {"x264-params", "me=dia:subme=1"},
       {nullptr, nullptr},
       {nullptr, nullptr}}},
     {{{"movflags", "+faststart"}}}},
    {VideoFormat::kWebm,
     ".webm",
     "webm",
     "libvpx-vp9",
     "VP9",
     AV_PIX_FMT_YUV420P,
     {{{"deadline", "realtime"}, {"cpu-used", "8"}, {"crf", "36"}, {"tune-content", "screen"}, {"row-mt", "1"}}},
     {{{nullptr, nullptr}}}},
    {VideoFormat::kMkv,
     ".mkv",
     "matroska",
     "ffv1",
     "FFV1",
     AV_PIX_FMT_BGR0,
     {{{"level", "3"}, {"coder", "rice"}, {"context", "0"}, {"slicecrc", "1"}, {nullptr, nullptr}}},
     {{{nullptr, nullptr}}}},
};

const FormatInfo& Info(VideoFormat format) {
  for (const FormatInfo& info : kFormats) {
    if (info.format == format) return info;
  }
  throw std::invalid_argument("unknown video format");
}

// FFmpeg's own messages would land on stderr in the middle of the progress
// bar; the last error is kept instead and added to the one line we print.
std::mutex logMutex;
std::string lastLogError;

void KeepLastError(void* /*context*/, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR) return;
  std::array<char, 512> line{};
  std::vsnprintf(line.data(), line.size(), format, arguments);
  std::string text(line.data());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.empty()) return;
  const std::scoped_lock lock(logMutex);
  lastLogError = text;
}

void QuietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(KeepLastError); });
}

std::string TakeLastLogError() {
  const std::scoped_lock lock(logMutex);
  std::string text;
  text.swap(lastLogError);
  return text;
}

std::string AvErrorText(int code) {
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  av_strerror(code, text.data(), text.size());
  return text.data();
}

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

// The faststart pass reads the file back while writing it: reads go by
// pread at their own position, so the writer's file offset stays its own.
struct Reader {
  int fd = -1;
  std::int64_t position = 0;
};

int ReadBack(void* opaque, std::uint8_t* buffer, int size) {
  auto* reader = static_cast<Reader*>(opaque);
  for (;;) {
    const ssize_t got = ::pread(reader->fd, buffer, static_cast<std::size_t>(size), reader->position);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return AVERROR(errno);
    if (got == 0) return AVERROR_EOF;
    reader->position += got;
    return static_cast<int>(got);
  }
}

std::int64_t FileSize(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return AVERROR(errno);
  return info.st_size;
}

std::int64_t SeekBack(void* opaque, std::int64_t offset, int whence) {
  auto* reader = static_cast<Reader*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return FileSize(reader->fd);
  if (whence == SEEK_CUR) offset += reader->position;
  if (whence == SEEK_END) offset += FileSize(reader->fd);
  if (offset < 0) return AVERROR(EINVAL);
  reader->position = offset;
  return offset;
}

void FreeIoContext(AVIOContext*& io) {
  if (!io) return;
  av_freep(&io->buffer);
  avio_context_free(&io);
}

}  // namespace

std::optional<VideoFormat> VideoFormatFromPath(const std::string& path) {
  for (const FormatInfo& info : kFormats) {
    if (EndsWithNoCase(path, info.extension) && path.size() > std::strlen(info.extension) &&
        path[path.size() - std::strlen(info.extension) - 1] != '/') {
      return info.format;
    }
  }
  return std::nullopt;
}

// The FFmpeg side. FFmpeg is C: nothing may be thrown through it, so a failed
// write is remembered here and reported once FFmpeg has returned.
struct VideoWriter::Encoder {
  OutputFile* file = nullptr;
  int fd = -1;
  const FormatInfo& info;
  int width = 0;
  int height = 0;
  std::int64_t position = 0;
  std::uint64_t size = 0;
  std::string writeError;
  AVFormatContext* muxer = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  SwsContext* converter = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  Reader reader;  // the faststart pass's, one at a time
  ColourTable colours{};
  std::vector<std::uint8_t> rgb;
  std::int64_t lastTimestamp = std::numeric_limits<std::int64_t>::min();
  bool headerWritten = false;

  Encoder(OutputFile* target, int descriptor, const VideoSettings& settings)
      : file(target), fd(descriptor), info(Info(settings.format)), width(settings.width), height(settings.height) {
    try {
      Open(settings);
    } catch (...) {
      Release();
      throw;
    }
  }
  ~Encoder() { Release(); }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  [[noreturn]] void Fail(const std::string& what, int code) const {
    if (!writeError.empty()) throw OutputError(writeError);
    std::string message = "cannot write '" + file->Path() + "': " + what;
    if (code < 0) message += ": " + AvErrorText(code);
    const std::string detail = TakeLastLogError();
    if (!detail.empty()) message += " (" + detail + ")";
    throw OutputError(message);
  }

  void Check(int code, const std::string& what) const {
    if (code < 0) Fail(what, code);
  }

  void Open(const VideoSettings& settings) {
    QuietLibraries();
    TakeLastLogError();
    if (info.pixelFormat == AV_PIX_FMT_YUV420P && (width % 2 != 0 || height % 2 != 0)) {
      Fail(std::string(info.label) + " in yuv420p needs an even width and height, not " + std::to_string(width) +
               "x" + std::to_string(height),
           0);
    }
    const AVCodec* encoder = avcodec_find_encoder_by_name(info.encoder);
    if (!encoder) Fail(std::string("this FFmpeg has no ") + info.encoder + " encoder", 0);
    Check(avformat_alloc_output_context2(&muxer, nullptr, info.muxer, file->Path().c_str()), "cannot start");

    codec = avcodec_alloc_context3(encoder);
    if (!codec) Fail("out of memory", AVERROR(ENOMEM));
    codec->width = width;
    codec->height = height;
    codec->time_base = AVRational{settings.timeBase.num, settings.timeBase.den};
    codec->framerate = AVRational{settings.timeBase.den, settings.timeBase.num};
    codec->sample_aspect_ratio = AVRational{settings.pixelShape.num, settings.pixelShape.den};
    codec->pix_fmt = info.pixelFormat;
    codec->thread_count = settings.threads;
    codec->color_primaries = AVCOL_PRI_BT709;
    if (info.pixelFormat == AV_PIX_FMT_YUV420P) {
      codec->colorspace = AVCOL_SPC_BT709;
      codec->color_trc = AVCOL_TRC_BT709;
      codec->color_range = AVCOL_RANGE_MPEG;
      codec->bit_rate = 0;  // constant quality
    } else {
      codec->colorspace = AVCOL_SPC_RGB;
      codec->color_trc = AVCOL_TRC_IEC61966_2_1;
      codec->color_range = AVCOL_RANGE_JPEG;
    }
    if ((muxer->oformat->flags & AVFMT_GLOBALHEADER) != 0) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    for (const Option& option : info.encoderOptions) {
      if (option.key) av_dict_set(&options, option.key, option.value, 0);
    }
    const int opened = avcodec_open2(codec, encoder, &options);
    const int unused = av_dict_count(options);
    av_dict_free(&options);
    Check(opened, std::string("cannot start the ") + info.label + " encoder");
    if (unused != 0) throw std::logic_error(std::string(info.encoder) + " took not all of its options");

    stream = avformat_new_stream(muxer, nullptr);
    if (!stream) Fail("out of memory", AVERROR(ENOMEM));
    Check(avcodec_parameters_from_context(stream->codecpar, codec), "cannot start");
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
    stream->sample_aspect_ratio = codec->sample_aspect_ratio;

    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (!buffer) Fail("out of memory", AVERROR(ENOMEM));
    muxer->pb = avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, &Encoder::Write, &Encoder::Seek);
    if (!muxer->pb) {
      av_free(buffer);
      Fail("out of memory", AVERROR(ENOMEM));
    }
    muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
    muxer->opaque = this;
    muxer->io_open = &Encoder::OpenReader;
    muxer->io_close2 = &Encoder::CloseReader;

    AVDictionary* muxing = nullptr;
    for (const Option& option : info.muxerOptions) {
      if (option.key) av_dict_set(&muxing, option.key, option.value, 0);
    }
    const int header = avformat_write_header(muxer, &muxing);
    av_dict_free(&muxing);
    Check(header, "cannot write");
    headerWritten = true;

    // From RGB: libswscale's palette input converts with BT.601 whatever it
    // is told, and these videos say BT.709.
    colours = settings.colours;
    rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    converter = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, info.pixelFormat,
                               SWS_POINT, nullptr, nullptr, nullptr);
    if (!converter) Fail("cannot convert colours to the codec's pixel format", 0);
    if (info.pixelFormat == AV_PIX_FMT_YUV420P) {
      const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
      sws_setColorspaceDetails(converter, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    }
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!frame || !packet) Fail("out of memory", AVERROR(ENOMEM));
    frame->format = info.pixelFormat;
    frame->width = width;
    frame->height = height;
    frame->sample_aspect_ratio = codec->sample_aspect_ratio;
    frame->color_primaries = codec->color_primaries;
    frame->colorspace = codec->colorspace;
    frame->color_trc = codec->color_trc;
    frame->color_range = codec->color_range;
    Check(av_frame_get_buffer(frame, 0), "cannot start");
  }

  void Release() noexcept {
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(converter);
    converter = nullptr;
    avcodec_free_context(&codec);
    if (muxer) {
      FreeIoContext(muxer->pb);
      avformat_free_context(muxer);
      muxer = nullptr;
    }
  }

  static int Write(void* opaque, std::uint8_t* data, int bytes) {
    auto* self = static_cast<Encoder*>(opaque);
    if (!self->writeError.empty()) return AVERROR(EIO);
    try {
      self->file->Write(data, static_cast<std::size_t>(bytes));
    } catch (const std::exception& e) {
      self->writeError = e.what();
      return AVERROR(EIO);
    }
    self->position += bytes;
    self->size = std::max(self->size, static_cast<std::uint64_t>(self->position));
    return bytes;
  }

  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<Encoder*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(self->size);
    const off_t at = ::lseek(self->fd, static_cast<off_t>(offset), whence);
    if (at < 0) return AVERROR(errno);
    self->position = at;
    return at;
  }

  static int OpenReader(AVFormatContext* context, AVIOContext** io, const char* /*url*/, int flags,
                        AVDictionary** /*options*/) {
    // Only the muxer's own second pass over this file comes here, once.
    if ((flags & AVIO_FLAG_WRITE) != 0) return AVERROR(EPERM);
    auto* self = static_cast<Encoder*>(context->opaque);
    self->reader = Reader{self->fd, 0};
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    *io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, &self->reader, &ReadBack, nullptr, &SeekBack)
                 : nullptr;
    if (!*io) {
      av_free(buffer);
      return AVERROR(ENOMEM);
    }
    return 0;
  }

  static int CloseReader(AVFormatContext* /*context*/, AVIOContext* io) {
    FreeIoContext(io);
    return 0;
  }

  // Hands every packet the encoder has ready to the muxer.
  void Drain() {
    for (;;) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      Check(got, std::string("cannot encode ") + info.label);
      packet->duration = 1;  // every picture lasts one unit
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      Check(av_interleaved_write_frame(muxer, packet), "cannot write");
    }
  }

  void Encode(const IndexedImage& image, std::int64_t timestamp) {
    if (image.width != width || image.height != height) {
      throw std::invalid_argument("video picture size differs from the video's");
    }
    if (timestamp <= lastTimestamp) throw std::invalid_argument("video timestamps must increase");
    lastTimestamp = timestamp;
    Check(av_frame_make_writable(frame), "out of memory");
    std::uint8_t* out = rgb.data();
    for (const std::uint8_t index : image.pixels) {
      const Rgb& colour = colours[index];
      *out++ = colour.red;
      *out++ = colour.green;
      *out++ = colour.blue;
    }
    const std::uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {3 * width};
    sws_scale(converter, planes, strides, 0, height, frame->data, frame->linesize);
    frame->pts = timestamp;
    Check(avcodec_send_frame(codec, frame), std::string("cannot encode ") + info.label);
    Drain();
  }

  void Close() {
    Check(avcodec_send_frame(codec, nullptr), std::string("cannot encode ") + info.label);
    Drain();
    Check(av_write_trailer(muxer), "cannot write");
    avio_flush(muxer->pb);
    Check(muxer->pb->error, "cannot write");
  }
};

VideoWriter::VideoWriter(const Destination& destination, const VideoSettings& settings)
    : file_(destination.OnlyAFile(kVideoNeedsAFile)) {
  // The index goes in last, by seeking back: a pipe or a device cannot take
  // it, and the offsets are the file's own, so it must start empty (a file
  // of the writer's own, not a stream or a file already holding something).
  struct stat opened {};
  const int fd = file_.Descriptor();
  if (!file_.IsNewFile() || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_size != 0 ||
      ::lseek(fd, 0, SEEK_CUR) != 0) {
    throw OutputError(Refusal("write", destination.Path(), kVideoNeedsAFile));
  }
  encoder_ = std::make_unique<Encoder>(&file_, fd, settings);
}

VideoWriter::~VideoWriter() = default;

std::uint64_t VideoWriter::BytesWritten() const { return encoder_ ? encoder_->size : 0; }

void VideoWriter::WriteImage(const IndexedImage& image, std::int64_t timestamp) {
  if (finished_) throw std::logic_error("video already finished");
  encoder_->Encode(image, timestamp);
}

void VideoWriter::Finish() {
  if (finished_) return;
  if (encoder_->lastTimestamp == std::numeric_limits<std::int64_t>::min()) {
    throw std::logic_error("a video needs at least one picture");
  }
  encoder_->Close();
  file_.Commit();
  finished_ = true;
}

}  // namespace newyear
