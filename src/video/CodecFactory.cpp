#include "video/CodecFactory.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
}

#include <stdexcept>

namespace newyear {

namespace {

// The lossy encoders run at fast settings with a constant quality, tuned for
// the show's pictures: flat black with single dim pixels, 4 or 5 video pixels
// to a side. H.264 decides its modes by rate and distortion with chroma
// counted (sub-pel level 7, no psychovisual shifts) and quantises by trellis
// the blocks it keeps (not every mode it tries: that took 45 % of the time),
// which keeps greys grey where coloured trails crossed them; it keeps its
// small residuals (no early skip by luma alone, no dropping of blocks with
// few small coefficients), does not smooth the pixels' edges (no deblocking)
// and gives chroma a finer step; two reference pictures pay for the key
// picture that starts each run. VP9 runs one speed step slower than its
// fastest with a sharper loop filter, and as a real-time encoder keeps no
// pictures waiting ahead (no lag): that would hold 25 of them per encoder
// and changes neither the size nor the colours. Both at the size the old settings gave
// plus at most 10 %. FFV1 takes its fastest coder, in 24 slices (bench/export
// has the times, sizes and colour figures).
// clang-format off
const FormatInfo kFormats[] = {
    {VideoFormat::kMp4,
     "mp4",
     "libx264",
     "H.264",
     AV_PIX_FMT_YUV420P,
     {{{"preset", "veryfast"},
       {"crf", "27.9"},
       {"x264-params",
        "me=dia:subme=7:ref=2:trellis=1:psy=0:no-fast-pskip=1:no-dct-decimate=1:no-deblock=1:chroma-qp-offset=-6"},
       {nullptr, nullptr},
       {nullptr, nullptr},
       {nullptr, nullptr},
       {nullptr, nullptr}}},
     {{{"movflags", "+faststart"}}}},
    {VideoFormat::kWebm,
     "webm",
     "libvpx-vp9",
     "VP9",
     AV_PIX_FMT_YUV420P,
     {{{"deadline", "realtime"},
       {"cpu-used", "7"},
       {"crf", "34"},
       {"tune-content", "screen"},
       {"row-mt", "1"},
       {"sharpness", "4"},
       {"lag-in-frames", "0"}}},
     {{{nullptr, nullptr}}}},
    {VideoFormat::kMkv,
     "matroska",
     "ffv1",
     "FFV1",
     AV_PIX_FMT_BGR0,
     {{{"level", "3"}, {"coder", "rice"}, {"context", "0"}, {"slicecrc", "1"}, {"slices", "24"}, {nullptr, nullptr}, {nullptr, nullptr}}},
     {{{nullptr, nullptr}}}},
};
// clang-format on

}  // namespace

const FormatInfo& FormatOf(VideoFormat format) {
  for (const FormatInfo& info : kFormats) {
    if (info.format == format) return info;
  }
  throw std::invalid_argument("unknown video format");
}

CodecFactory::CodecFactory(const FormatInfo& info, const VideoSettings& settings, int width, int height,
                           bool globalHeader)
    : info_(info), settings_(settings), width_(width), height_(height), globalHeader_(globalHeader) {}

int CodecFactory::Open(AVCodecContext*& codec, int threads) const {
  const AVCodec* encoder = avcodec_find_encoder_by_name(info_.encoder);
  if (!encoder) return AVERROR_ENCODER_NOT_FOUND;
  codec = avcodec_alloc_context3(encoder);
  if (!codec) return AVERROR(ENOMEM);
  codec->width = width_;
  codec->height = height_;
  codec->time_base = AVRational{settings_.timeBase.num, settings_.timeBase.den};
  codec->framerate = AVRational{settings_.timeBase.den, settings_.timeBase.num};
  codec->sample_aspect_ratio = AVRational{settings_.pixelShape.num, settings_.pixelShape.den};
  codec->pix_fmt = info_.pixelFormat;
  codec->thread_count = threads;
  codec->color_primaries = AVCOL_PRI_BT709;
  if (info_.pixelFormat == AV_PIX_FMT_YUV420P) {
    codec->colorspace = AVCOL_SPC_BT709;
    codec->color_trc = AVCOL_TRC_BT709;
    codec->color_range = AVCOL_RANGE_MPEG;
    codec->chroma_sample_location = AVCHROMA_LOC_LEFT;  // as PictureMaker sites it
    codec->bit_rate = 0;                                // constant quality
  } else {
    codec->colorspace = AVCOL_SPC_RGB;
    codec->color_trc = AVCOL_TRC_IEC61966_2_1;
    codec->color_range = AVCOL_RANGE_JPEG;
  }
  if (globalHeader_) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  for (const CodecOption& option : info_.encoderOptions) {
    if (option.key) av_dict_set(&options, option.key, option.value, 0);
  }
  const int opened = avcodec_open2(codec, encoder, &options);
  const int unused = av_dict_count(options);
  av_dict_free(&options);
  if (opened >= 0 && unused != 0) throw std::logic_error(std::string(info_.encoder) + " took not all of its options");
  return opened;
}

}  // namespace newyear
