/*
 * Opens a video with FFmpeg, records what its stream declares and decodes it frame by frame,
 * handing each frame as RGB to an optional visitor. One owner object holds the FFmpeg contexts for
 * the whole read, so an error thrown at any step still releases them. Decoding alternates between
 * sending a packet and draining the finished frames, then flushes the decoder at the end. Two
 * independent helpers serve the same tests: one walks the top-level boxes of an MP4 without
 * FFmpeg, the other scores a decoded RGB picture against the palette indices it was made from.
 */
#include "backends/headless/Render.h"
#include "VideoReadBack.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>

#include "export/Export.h"

namespace newyear::testing {

namespace {

std::string ErrorText(int code) {
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  av_strerror(code, text.data(), text.size());
  return text.data();
}

// FFmpeg reports errors as negative numbers, so zero and positive results pass, including a stream
// index.
void Check(int code, const std::string& what, const std::string& path) {
  if (code < 0) throw std::runtime_error(what + " '" + path + "': " + ErrorText(code));
}

// Owns the FFmpeg objects of one read. Members start null and the free functions accept null, so a
// throw halfway through the setup releases just what exists. Copying is deleted because two owners
// would free the same objects twice.
struct Contexts {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* converter = nullptr;
  Contexts() = default;
  Contexts(const Contexts&) = delete;
  Contexts& operator=(const Contexts&) = delete;
  ~Contexts() {
    sws_freeContext(converter);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

// The matrix a player applies: BT.709 where the file says so, else BT.601.
int SwsColourSpace(AVColorSpace space) { return space == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601; }

// The FFmpeg name lookups return null for values they do not know, and a std::string must not be
// built from null.
const char* OrEmpty(const char* text) { return text ? text : ""; }

// Index 0 and the four ramps: (ramp, step), black being step 0 of every ramp.
struct Shade {
  int ramp;
  int step;
};
// Index 137 gives 37 / 16 = ramp 2 and 37 % 16 = step 5; 100 is (0, 0) and 163 is (3, 15). Every
// index outside the ramps, 0 among them, counts as black with ramp -1.
Shade ShadeOf(int index) {
  if (index < 100 || index > 163) return {-1, 0};
  return {(index - 100) / 16, (index - 100) % 16};
}

// The frame just decoded as full-range RGB of the stream's size, converted
// with the matrix and range the frame names.
void ToRgb(Contexts& c, const VideoInfo& info, const std::string& path, std::vector<std::uint8_t>& rgb) {
  // Built on the first frame, because the pixel format, matrix and range are read from a decoded
  // frame, then kept for the rest.
  if (!c.converter) {
    const auto format = static_cast<AVPixelFormat>(c.frame->format);
    c.converter = sws_getContext(c.frame->width, c.frame->height, format, info.width, info.height, AV_PIX_FMT_RGB24,
                                 SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (!c.converter) throw std::runtime_error("cannot convert the frames of '" + path + "' to RGB");
    const int* matrix = sws_getCoefficients(SwsColourSpace(c.frame->colorspace));
    // Only a frame marked as full range is read as such; an unspecified range is taken as limited.
    const int fullRange = c.frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    // The output is full range (the 1 after the second matrix). Brightness 0 and the two 1 << 16,
    // which are 1.0 in 16.16 fixed point, leave the picture unadjusted.
    sws_setColorspaceDetails(c.converter, matrix, fullRange, matrix, 1, 0, 1 << 16, 1 << 16);
  }
  std::uint8_t* planes[1] = {rgb.data()};
  // Rows are packed without padding, so a width of 320 gives 960 bytes a row, which is what
  // MatchColours expects.
  const int strides[1] = {3 * info.width};
  sws_scale(c.converter, c.frame->data, c.frame->linesize, 0, c.frame->height, planes, strides);
}

}  // namespace

VideoInfo ReadVideo(const std::string& path, const FrameVisitor& visit) {
  Contexts c;
  Check(avformat_open_input(&c.format, path.c_str(), nullptr, nullptr), "cannot open", path);
  Check(avformat_find_stream_info(c.format, nullptr), "cannot read", path);
  const AVCodec* decoder = nullptr;
  // Returns the stream's index or a negative error, and also picks the decoder used below.
  const int index = av_find_best_stream(c.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  Check(index, "no video stream in", path);
  const AVStream* stream = c.format->streams[index];
  c.codec = avcodec_alloc_context3(decoder);
  if (!c.codec) throw std::bad_alloc();
  Check(avcodec_parameters_to_context(c.codec, stream->codecpar), "cannot read", path);
  Check(avcodec_open2(c.codec, decoder, nullptr), "cannot decode", path);

  VideoInfo info;
  info.container = c.format->iformat->name;
  info.codec = decoder->name;
  info.pixelFormat = OrEmpty(av_get_pix_fmt_name(static_cast<AVPixelFormat>(stream->codecpar->format)));
  info.colourSpace = OrEmpty(av_color_space_name(stream->codecpar->color_space));
  info.colourRange = OrEmpty(av_color_range_name(stream->codecpar->color_range));
  info.width = stream->codecpar->width;
  info.height = stream->codecpar->height;
  // Matroska keeps the display size instead; FFmpeg gives it back as the stream's ratio.
  const AVRational shape = av_guess_sample_aspect_ratio(c.format, c.format->streams[index], nullptr);
  info.pixelShape = {shape.num, shape.den};
  info.timeBase = {stream->time_base.num, stream->time_base.den};
  info.frameRate = {stream->avg_frame_rate.num, stream->avg_frame_rate.den};
  // A stream duration counts in the stream's time base, so 1500 at 1/1000 is 1.5 seconds; the
  // container's counts in microseconds.
  info.durationSeconds = stream->duration != AV_NOPTS_VALUE
                             ? static_cast<double>(stream->duration) * av_q2d(stream->time_base)
                             : static_cast<double>(c.format->duration) / AV_TIME_BASE;

  c.frame = av_frame_alloc();
  c.packet = av_packet_alloc();
  if (!c.frame || !c.packet) throw std::bad_alloc();
  // One buffer serves every frame, so a visitor that wants to keep a picture has to copy it. The
  // factors are widened before multiplying to keep the product out of int.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height) * 3);
  auto receive = [&] {
    for (;;) {
      const int got = avcodec_receive_frame(c.codec, c.frame);
      // A packet may yield no frame, one or several. EAGAIN means the decoder wants more input,
      // EOF that it has been flushed empty.
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      Check(got, "cannot decode", path);
      // Stored before the visit, which is why the frame number passed on is the size less one.
      info.timestamps.push_back(c.frame->best_effort_timestamp);
      if (visit) {
        ToRgb(c, info, path, rgb);
        visit(info.timestamps.size() - 1, rgb);
      }
      av_frame_unref(c.frame);
    }
  };
  for (;;) {
    const int read = av_read_frame(c.format, c.packet);
    if (read == AVERROR_EOF) break;
    Check(read, "cannot read", path);
    // Packets of other streams are dropped. Draining after each packet leaves the decoder ready to
    // accept the next one.
    if (c.packet->stream_index == index) Check(avcodec_send_packet(c.codec, c.packet), "cannot decode", path);
    av_packet_unref(c.packet);
    receive();
  }
  // A null packet starts the flush; without it the frames still held back for reordering would be
  // lost.
  Check(avcodec_send_packet(c.codec, nullptr), "cannot decode", path);
  receive();
  return info;
}

std::vector<std::string> Mp4Boxes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open '" + path + "'");
  std::vector<std::string> boxes;
  for (;;) {
    std::array<unsigned char, 8> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) break;
    // Sizes are big-endian: the bytes 00 00 00 20 in hex make 32.
    std::uint64_t size = (std::uint64_t{header[0]} << 24U) | (std::uint64_t{header[1]} << 16U) |
                         (std::uint64_t{header[2]} << 8U) | header[3];
    // The type is noted before the size is judged, so a last box that runs to the end of the file
    // is still listed.
    boxes.emplace_back(reinterpret_cast<const char*>(header.data()) + 4, 4);
    std::uint64_t headerBytes = 8;
    if (size == 1) {  // a 64-bit size follows
      std::array<unsigned char, 8> large{};
      if (!in.read(reinterpret_cast<char*>(large.data()), large.size())) break;
      size = 0;
      for (const unsigned char byte : large) size = (size << 8U) | byte;
      headerBytes = 16;
    }
    if (size == 0) break;  // to the end of the file
    // The size includes the header, so a smaller one would make the unsigned subtraction below
    // wrap round.
    if (size < headerBytes) throw std::runtime_error("broken box in '" + path + "'");
    in.seekg(static_cast<std::streamoff>(size - headerBytes), std::ios::cur);
  }
  return boxes;
}

ColourMatch MatchColours(const std::uint8_t* frame, int frameWidth, int frameHeight,
                         const std::vector<std::uint8_t>& rgb, int width, int height) {
  static const ColourTable colours = ShowColourTable();
  std::vector<int> drawn{0};
  for (int i = 100; i <= 163; ++i) drawn.push_back(i);
  ColourMatch match;
  for (int y = 0; y < frameHeight; ++y) {
    for (int x = 0; x < frameWidth; ++x) {
      // Scales the pixel's centre, not its corner: for 40 pixels shown 320 wide, x = 0 samples
      // column 4 and x = 39 column 316.
      const std::size_t sx = static_cast<std::size_t>((2 * x + 1) * width / (2 * frameWidth));
      const std::size_t sy = static_cast<std::size_t>((2 * y + 1) * height / (2 * frameHeight));
      const std::uint8_t* sample = rgb.data() + (sy * static_cast<std::size_t>(width) + sx) * 3;
      int nearest = 0;
      int best = std::numeric_limits<int>::max();
      for (const int index : drawn) {
        const Rgb& c = colours[static_cast<std::size_t>(index)];
        const int dr = sample[0] - c.red;
        const int dg = sample[1] - c.green;
        const int db = sample[2] - c.blue;
        const int distance = dr * dr + dg * dg + db * db;
        // On a tie the earlier index stays, so black is found as index 0 and not as step 0 of a
        // ramp.
        if (distance < best) {
          best = distance;
          nearest = index;
        }
      }
      const int wanted = frame[y * frameWidth + x];
      // Compares colours, not indices, since different indices can hold the same colour.
      const bool exact = colours[static_cast<std::size_t>(nearest)] == colours[static_cast<std::size_t>(wanted)];
      ++match.pixels;
      match.exact += exact ? 1 : 0;
      const Shade want = ShadeOf(wanted);
      if (want.step == 0) continue;
      ++match.lit;
      const Shade got = ShadeOf(nearest);
      // Black found as index 0 has ramp -1 and could not pass the ramp test, so steps 0 and 1 are
      // accepted for each other whatever the ramp.
      const bool nearBlack = got.step <= 1 && want.step <= 1;
      // For a wanted 137, index 138 is near, but 153 is not: the same step on the next ramp.
      const bool sameRamp = got.ramp == want.ramp && std::abs(got.step - want.step) <= 1;
      match.litNear += (exact || nearBlack || sameRamp) ? 1 : 0;
    }
  }
  return match;
}

}  // namespace newyear::testing
