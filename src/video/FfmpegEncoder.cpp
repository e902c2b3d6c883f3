// The video module: every video's FFmpeg side, behind export/VideoInterface.h.
// The caller's thread gathers the pictures into runs; the run scheduler has
// them encoded side by side, each by an encoder of its own, and written to
// the muxer one run after another.
#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "cli/Translate.h"
#include "export/Cores.h"
#include "export/VideoInterface.h"
#include "video/CodecFactory.h"
#include "video/EncoderFailure.h"
#include "video/MuxerIo.h"
#include "video/PictureMaker.h"
#include "video/RunScheduler.h"
#include "video/StderrCaught.h"
#include "video/WebmDisplaySize.h"

namespace newyear {

namespace {

// Pictures to a run unless the settings say otherwise: a cycle of the show
// (235 pictures) is three runs, encoded side by side.
constexpr std::size_t kRunPictures = 80;
// Runs encoded at once at most, and the cores a run takes where the settings
// leave both to the machine: each encoder keeps about four cores busy by
// itself, and more runs at once only share the same cores.
constexpr unsigned kMostRunsAtOnce = 3;
constexpr unsigned kCoresPerRun = 4;
// A packet is decoded up to this many pictures before it is shown (H.264's
// reordering): the timestamps of as many pictures before a run go with it.
constexpr std::size_t kCarriedTimestamps = 16;

// A stretch of the video coded on its own: it starts with a key picture and
// refers to no picture of another run, so that runs are encoded side by side
// and their packets written one run after another. Its encoder numbers the
// pictures by their place in the whole video (so decoding times run on from
// one run to the next); the packets get the pictures' own timestamps back.
struct Run final : ScheduledRun {
  std::int64_t first = 0;                // the video's index of its first picture
  std::vector<std::uint8_t> pictures;    // palette indices, one picture after another
  std::vector<std::int64_t> timestamps;  // of its pictures
  std::vector<std::int64_t> before;      // of the pictures just before it, the nearest last
  std::vector<AVPacket*> packets;        // encoded, in decoding order

  Run() = default;
  ~Run() override { DropPackets(); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  void DropPackets() {
    for (AVPacket*& packet : packets) av_packet_free(&packet);
    packets.clear();
  }

  // The timestamp of the video's picture `index`, as a packet of this run
  // names it; before the video's first picture, counted back from it.
  std::optional<std::int64_t> TimestampOf(std::int64_t index) const {
    const std::int64_t k = index - first;
    const auto count = static_cast<std::int64_t>(timestamps.size());
    const auto carried = static_cast<std::int64_t>(before.size());
    if (k >= 0 && k < count) return timestamps[static_cast<std::size_t>(k)];
    if (k < 0 && -k <= carried) return before[static_cast<std::size_t>(carried + k)];
    if (k < 0 && first == 0 && count > 0) return timestamps.front() + k;
    return std::nullopt;
  }
};

// What one thread encodes runs with: its own frame and packet, a picture
// maker sharing what the others worked out, and (on the caller's thread)
// what the libraries write to stderr while it encodes.
struct ThreadScratch {
  PictureMaker maker;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::optional<StderrCaught> caught;

  explicit ThreadScratch(PictureMaker shared) : maker(std::move(shared)) {}
  ~ThreadScratch() {
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
  ThreadScratch(const ThreadScratch&) = delete;
  ThreadScratch& operator=(const ThreadScratch&) = delete;

  std::string Said() { return caught ? caught->Release() : std::string(); }
};

using CodecHandle = std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)>;

CodecHandle HoldCodec(AVCodecContext* codec) {
  return {codec, [](AVCodecContext* c) { avcodec_free_context(&c); }};
}

// An address-space limit (ulimit -v) leaves no room to plan encoders side by
// side: their threads' stacks and pictures vary by codec and size.
bool AddressSpaceLimited() {
  struct rlimit limit {};
  return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

class FfmpegEncoder final : public VideoEncoder {
 public:
  FfmpegEncoder(VideoSink& sink, const VideoSettings& given);
  ~FfmpegEncoder() override {
    scheduler.reset();
    Release();
  }
  FfmpegEncoder(const FfmpegEncoder&) = delete;
  FfmpegEncoder& operator=(const FfmpegEncoder&) = delete;

  void Encode(const std::uint8_t* picture, std::int64_t timestamp) override;
  void Finish() override;
  std::uint64_t BytesWritten() const override { return io.Size(); }

 private:
  const FormatInfo& info;
  VideoSettings settings;
  std::string path;
  PictureMaker maker;  // checks the size; the threads' copies share its tables
  int width;
  int height;
  std::size_t pictureBytes;
  std::size_t runPictures;
  MuxerIo io;
  EncoderFailure failure;
  AVFormatContext* muxer = nullptr;
  AVStream* stream = nullptr;
  std::optional<CodecFactory> codecs;
  AVCodecContext* firstCodec = nullptr;  // opened with the file, for the first run
  int runThreads = 1;
  std::mutex openMutex;                                 // one encoder starts at a time
  std::vector<std::unique_ptr<ThreadScratch>> scratch;  // by the scheduler's thread number
  std::unique_ptr<RunScheduler> scheduler;

  // The caller's: the run being gathered and the last timestamps given.
  std::unique_ptr<Run> filling;
  std::int64_t nextIndex = 0;
  std::deque<std::int64_t> recent;
  bool finished = false;

  // Opens the muxer and the first run's encoder; false where that encoder
  // opened only on one thread.
  bool Open();
  void Release() noexcept;
  [[noreturn]] void FailToOpen(int code, const std::string& said) const;
  AVCodecContext* RunCodec(const Run& run, ThreadScratch& own, int& threads);
  void FreshFrame(ThreadScratch& own) const;
  void EncodeRun(Run& run, ThreadScratch& own);
  int EncodePictures(Run& run, AVCodecContext* codec, ThreadScratch& own, EncoderStep& step);
  int Drain(AVCodecContext* codec, Run& run, AVPacket* packet);
  void WriteRun(const Run& run);
  void ExactWebmShape();
};

FfmpegEncoder::FfmpegEncoder(VideoSink& sink, const VideoSettings& given)
    : info(FormatOf(given.format)),
      settings(given),
      path(sink.Path()),
      maker(given.colours, given.sourceWidth, given.sourceHeight, given.scale),
      width(maker.Width()),
      height(maker.Height()),
      pictureBytes(static_cast<std::size_t>(given.sourceWidth) * static_cast<std::size_t>(given.sourceHeight)),
      runPictures(given.runPictures > 0 ? static_cast<std::size_t>(given.runPictures) : kRunPictures),
      io(sink),
      failure(path, info.label, [this] { return io.WriteError(); }) {
  try {
    const unsigned budget = given.threads > 0 ? static_cast<unsigned>(given.threads) : UsableCores();
    // Under a memory limit the caller's thread encodes one run at a time,
    // on one thread, and catches what the libraries write to stderr.
    const bool limited = AddressSpaceLimited();
    const unsigned workers = limited ? 0 : std::clamp(budget / kCoresPerRun, 1U, kMostRunsAtOnce);
    runThreads = limited ? 1 : static_cast<int>(budget / workers);
    const bool oneThread = !Open();
    for (unsigned k = 0; k < std::max(workers, 1U); ++k) scratch.push_back(std::make_unique<ThreadScratch>(maker));
    scheduler = std::make_unique<RunScheduler>(
        workers, limited || oneThread,
        [this](ScheduledRun& run, unsigned thread) { EncodeRun(static_cast<Run&>(run), *scratch[thread]); },
        [this](const ScheduledRun& run) { WriteRun(static_cast<const Run&>(run)); });
  } catch (...) {
    scheduler.reset();
    Release();
    throw;
  }
}

bool FfmpegEncoder::Open() {
  KeepFfmpegLog();
  TakeFfmpegLogError();
  if (info.pixelFormat == AV_PIX_FMT_YUV420P && (width % 2 != 0 || height % 2 != 0)) {
    failure.FailWith(Translate("%1% in yuv420p needs an even width and height, not %2%x%3%", info.label, width, height),
                     0);
  }
  failure.Check(avformat_alloc_output_context2(&muxer, nullptr, info.muxer, path.c_str()), EncoderStep::kStartMuxer);
  codecs.emplace(info, settings, width, height, (muxer->oformat->flags & AVFMT_GLOBALHEADER) != 0);

  // No other thread runs yet: what the encoder writes to stderr is caught.
  StderrCaught caught;
  int opened = codecs->Open(firstCodec, runThreads);
  bool manyThreads = true;
  if (opened < 0 && runThreads != 1) {
    // Threads a process or memory limit would not let start: one run at a
    // time on one thread, as the PNG files fall back.
    avcodec_free_context(&firstCodec);
    TakeFfmpegLogError();
    runThreads = 1;
    manyThreads = false;
    opened = codecs->Open(firstCodec, 1);
  }
  const std::string said = caught.Release();
  if (opened < 0) FailToOpen(opened, said);

  stream = avformat_new_stream(muxer, nullptr);
  if (!stream) failure.Fail(EncoderStep::kStartEncoder, AVERROR(ENOMEM));
  failure.Check(avcodec_parameters_from_context(stream->codecpar, firstCodec), EncoderStep::kStartMuxer);
  stream->time_base = firstCodec->time_base;
  stream->avg_frame_rate = firstCodec->framerate;
  stream->sample_aspect_ratio = firstCodec->sample_aspect_ratio;
  if (!io.Attach(muxer)) failure.Fail(EncoderStep::kStartEncoder, AVERROR(ENOMEM));

  AVDictionary* muxing = nullptr;
  for (const CodecOption& option : info.muxerOptions) {
    if (option.key) av_dict_set(&muxing, option.key, option.value, 0);
  }
  const int header = avformat_write_header(muxer, &muxing);
  av_dict_free(&muxing);
  failure.Check(header, EncoderStep::kWrite);
  return manyThreads;
}

void FfmpegEncoder::Release() noexcept {
  avcodec_free_context(&firstCodec);
  if (muxer) {
    MuxerIo::Detach(muxer);
    avformat_free_context(muxer);
    muxer = nullptr;
  }
}

void FfmpegEncoder::FailToOpen(int code, const std::string& said) const {
  if (code == AVERROR_ENCODER_NOT_FOUND) failure.FailWith(Translate("this FFmpeg has no %1% encoder", info.encoder), 0);
  failure.Fail(EncoderStep::kStartEncoder, code, said);
}

// The encoder of a run: the one opened with the file for the first run,
// else a new one with the same settings (and so the same headers).
AVCodecContext* FfmpegEncoder::RunCodec(const Run& run, ThreadScratch& own, int& threads) {
  threads = runThreads;
  if (run.first == 0 && firstCodec) return std::exchange(firstCodec, nullptr);
  AVCodecContext* codec = nullptr;
  int opened = 0;
  {
    const std::scoped_lock lock(openMutex);
    threads = scheduler->OneAtATime() ? 1 : runThreads;
    opened = codecs->Open(codec, threads);
  }
  if (opened < 0 && threads != 1) {
    // No room for one more encoder beside the others: from now on one run
    // at a time, on one thread; this one waits until it is alone.
    avcodec_free_context(&codec);
    TakeFfmpegLogError();
    scheduler->EncodeAlone();
    const std::scoped_lock lock(openMutex);
    threads = 1;
    opened = codecs->Open(codec, 1);
  }
  if (opened < 0) {
    avcodec_free_context(&codec);
    FailToOpen(opened, own.Said());
  }
  const AVCodecParameters* first = stream->codecpar;
  if (codec->extradata_size != first->extradata_size ||
      (first->extradata_size > 0 &&
       std::memcmp(codec->extradata, first->extradata, static_cast<std::size_t>(first->extradata_size)) != 0)) {
    avcodec_free_context(&codec);
    throw std::logic_error(std::string(info.encoder) + " gave another run other headers");
  }
  return codec;
}

// A frame of the thread's own that the encoder no longer holds.
void FfmpegEncoder::FreshFrame(ThreadScratch& own) const {
  if (!own.frame) own.frame = av_frame_alloc();
  if (!own.frame) failure.Fail(EncoderStep::kStartEncoder, AVERROR(ENOMEM), own.Said());
  AVFrame* frame = own.frame;
  if (frame->buf[0] && av_frame_is_writable(frame)) return;
  av_frame_unref(frame);
  frame->format = info.pixelFormat;
  frame->width = width;
  frame->height = height;
  // Tagged as the stream is (the codec's choices, kept in its parameters).
  const AVCodecParameters* tags = stream->codecpar;
  frame->sample_aspect_ratio = tags->sample_aspect_ratio;
  frame->color_primaries = tags->color_primaries;
  frame->colorspace = tags->color_space;
  frame->color_trc = tags->color_trc;
  frame->color_range = tags->color_range;
  frame->chroma_location = tags->chroma_location;
  const int got = av_frame_get_buffer(frame, 0);
  if (got < 0) failure.Fail(EncoderStep::kStartEncoder, got, own.Said());
}

void FfmpegEncoder::EncodeRun(Run& run, ThreadScratch& own) {
  // The caller's thread draws no progress while it encodes: stderr is caught.
  if (scheduler->Workers() == 0) own.caught.emplace();
  struct GiveBack {
    ThreadScratch& own;
    ~GiveBack() { own.caught.reset(); }
  } giveBack{own};
  int threads = 1;
  CodecHandle codec = HoldCodec(RunCodec(run, own, threads));
  EncoderStep step = EncoderStep::kEncode;
  int result = EncodePictures(run, codec.get(), own, step);
  if (result < 0 && run.packets.empty() && threads != 1 && !scheduler->Abandoned()) {
    // libvpx starts its threads at the first picture, not when it opens:
    // where they cannot start, the run starts again alone on one thread.
    codec.reset();
    TakeFfmpegLogError();
    scheduler->EncodeAlone();
    AVCodecContext* single = nullptr;
    {
      const std::scoped_lock lock(openMutex);
      result = codecs->Open(single, 1);
    }
    codec = HoldCodec(single);
    if (result < 0) FailToOpen(result, own.Said());
    step = EncoderStep::kEncode;
    result = EncodePictures(run, codec.get(), own, step);
  }
  if (result < 0) failure.Fail(step, result, own.Said());
  std::vector<std::uint8_t>().swap(run.pictures);
}

// Every picture of the run through `codec`, its packets kept with the run:
// 0, or FFmpeg's error and the step that failed.
int FfmpegEncoder::EncodePictures(Run& run, AVCodecContext* codec, ThreadScratch& own, EncoderStep& step) {
  if (!own.packet) own.packet = av_packet_alloc();
  if (!own.packet) failure.Fail(EncoderStep::kStartEncoder, AVERROR(ENOMEM), own.Said());
  step = EncoderStep::kEncode;
  for (std::size_t k = 0; k < run.timestamps.size(); ++k) {
    if (scheduler->Abandoned()) return 0;
    FreshFrame(own);
    AVFrame* frame = own.frame;
    const std::uint8_t* picture = run.pictures.data() + k * pictureBytes;
    if (info.pixelFormat == AV_PIX_FMT_YUV420P) {
      own.maker.MakeYuv420(picture, {frame->data[0], frame->linesize[0]}, {frame->data[1], frame->linesize[1]},
                           {frame->data[2], frame->linesize[2]});
    } else {
      own.maker.MakeBgr0(picture, {frame->data[0], frame->linesize[0]});
    }
    frame->pts = run.first + static_cast<std::int64_t>(k);
    int result = avcodec_send_frame(codec, frame);
    if (result >= 0) result = Drain(codec, run, own.packet);
    if (result < 0) return result;
  }
  const int result = avcodec_send_frame(codec, nullptr);
  return result < 0 ? result : Drain(codec, run, own.packet);
}

// The packets the encoder has ready, kept with the run at their pictures'
// timestamps: 0, or FFmpeg's error.
int FfmpegEncoder::Drain(AVCodecContext* codec, Run& run, AVPacket* packet) {
  for (;;) {
    const int got = avcodec_receive_packet(codec, packet);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return 0;
    if (got < 0) return got;
    const std::optional<std::int64_t> shown = run.TimestampOf(packet->pts);
    const std::optional<std::int64_t> decoded = packet->dts == AV_NOPTS_VALUE ? shown : run.TimestampOf(packet->dts);
    if (!shown || !decoded) {
      av_packet_unref(packet);
      throw std::logic_error(std::string(info.encoder) + " gave a packet outside its run");
    }
    packet->pts = *shown;
    packet->dts = *decoded;
    packet->duration = 1;  // every picture lasts one unit
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    AVPacket* kept = av_packet_alloc();
    if (!kept) {
      av_packet_unref(packet);
      return AVERROR(ENOMEM);
    }
    av_packet_move_ref(kept, packet);
    run.packets.push_back(kept);
  }
}

void FfmpegEncoder::WriteRun(const Run& run) {
  for (AVPacket* packet : run.packets) {
    if (scheduler->Abandoned()) return;
    failure.Check(av_interleaved_write_frame(muxer, packet), EncoderStep::kWrite);
  }
}

void FfmpegEncoder::ExactWebmShape() {
  if (info.format != VideoFormat::kWebm) return;
  // The tracks come in the first few hundred bytes, after the EBML header and the segment's info.
  std::array<std::uint8_t, 4096> head{};
  const ssize_t got = ::pread(io.Descriptor(), head.data(), head.size(), 0);
  if (got <= 0) return;
  const Ratio shape{stream->sample_aspect_ratio.num, stream->sample_aspect_ratio.den};
  for (const BytePatch& patch : ExactDisplaySize({head.data(), static_cast<std::size_t>(got)}, width, height, shape)) {
    failure.Check(io.Overwrite(patch.offset, patch.bytes.data(), patch.bytes.size()), EncoderStep::kWrite);
  }
}

void FfmpegEncoder::Encode(const std::uint8_t* picture, std::int64_t timestamp) {
  scheduler->ThrowFailure();
  if (finished) throw std::logic_error("video already finished");
  if (!filling) {
    filling = std::make_unique<Run>();
    filling->first = nextIndex;
    filling->before.assign(recent.begin(), recent.end());
  }
  filling->pictures.insert(filling->pictures.end(), picture, picture + pictureBytes);
  filling->timestamps.push_back(timestamp);
  ++nextIndex;
  recent.push_back(timestamp);
  if (recent.size() > kCarriedTimestamps) recent.pop_front();
  if (filling->timestamps.size() == runPictures) scheduler->Give(std::move(filling));
}

// The index and the exact shape, once every packet is written.
void FfmpegEncoder::Finish() {
  if (finished) return;
  if (filling) scheduler->Give(std::move(filling));
  scheduler->Finish();
  failure.Check(av_write_trailer(muxer), EncoderStep::kWrite);
  avio_flush(muxer->pb);
  failure.Check(muxer->pb->error, EncoderStep::kWrite);
  ExactWebmShape();
  finished = true;
}

std::unique_ptr<VideoEncoder> OpenEncoder(const VideoSettings& settings, VideoSink& sink) {
  return std::make_unique<FfmpegEncoder>(sink, settings);
}

const VideoModule kModule{kVideoModuleInterface, sizeof(VideoSettings), &OpenEncoder};

}  // namespace

}  // namespace newyear

extern "C" __attribute__((visibility("default"))) const newyear::VideoModule* NewyearVideoModule() {
  return &newyear::kModule;
}
