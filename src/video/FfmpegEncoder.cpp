// The video module: every video's FFmpeg side, behind export/VideoModule.h.
#include "cli/Translate.h"
#include "export/VideoModule.h"
#include "video/PictureMaker.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace newyear {

namespace {

constexpr int kIoBufferBytes = 1 << 16;

struct Option {
  const char* key;
  const char* value;
};

// What each format is made of. The lossy encoders run at fast settings with
// a constant quality, tuned for the show's pictures: flat black with single
// dim pixels, 4 or 5 video pixels to a side. H.264 decides its modes by rate
// and distortion with chroma counted (sub-pel level 7, no psychovisual
// shifts) and quantises by trellis the blocks it keeps (not every mode it
// tries: that took 45 % of the time), which keeps greys grey where coloured
// trails crossed them; it keeps its small residuals (no early skip by luma
// alone, no dropping of blocks with few small coefficients), does not smooth
// the pixels' edges (no deblocking) and gives chroma a finer step; two reference
// pictures pay for the key picture that starts each run (see Run). VP9 runs
// one speed step slower than its fastest with a sharper loop filter. Both at
// the size the old settings gave plus at most 10 %. FFV1 takes its fastest
// coder, in 24 slices (bench/export has the times, sizes and colour figures).
struct FormatInfo {
  VideoFormat format;
  const char* muxer;
  const char* encoder;
  const char* label;  // for messages
  AVPixelFormat pixelFormat;
  std::array<Option, 6> encoderOptions;
  std::array<Option, 1> muxerOptions;
};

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
       {"sharpness", "4"}}},
     {{{nullptr, nullptr}}}},
    {VideoFormat::kMkv,
     "matroska",
     "ffv1",
     "FFV1",
     AV_PIX_FMT_BGR0,
     {{{"level", "3"}, {"coder", "rice"}, {"context", "0"}, {"slicecrc", "1"}, {"slices", "24"}, {nullptr, nullptr}}},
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

// libx264 tells of a failed allocation on stderr itself, before FFmpeg's log
// reaches it; while an encoder starts, stderr goes to a file in memory
// instead, and what was said there joins the one line of an error.
class StderrCaught {
 public:
  StderrCaught() {
    std::fflush(stderr);
    const int memory = memfd_create("newyear-encoder-messages", MFD_CLOEXEC);
    if (memory < 0) return;  // no room even for that: the library's line stays where it goes
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ < 0 || dup2(memory, STDERR_FILENO) < 0) {
      if (saved_ >= 0) close(saved_);
      saved_ = -1;
      close(memory);
      return;
    }
    memory_ = memory;
  }
  ~StderrCaught() { Release(); }
  StderrCaught(const StderrCaught&) = delete;
  StderrCaught& operator=(const StderrCaught&) = delete;

  // Gives stderr back; what was written to it meanwhile, its last line.
  std::string Release() {
    if (memory_ < 0) return text_;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::array<char, 4096> buffer{};
    const ssize_t got = ::pread(memory_, buffer.data(), buffer.size(), 0);
    close(memory_);
    memory_ = -1;
    std::string all(buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!all.empty() && (all.back() == '\n' || all.back() == '\r' || all.back() == ' ')) all.pop_back();
    text_ = all.substr(all.find_last_of('\n') == std::string::npos ? 0 : all.find_last_of('\n') + 1);
    return text_;
  }

 private:
  int memory_ = -1;
  int saved_ = -1;
  std::string text_;
};

// Whether a library's words are those of a failed allocation.
bool SpeaksOfMemory(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("alloc") != std::string::npos || lower.find("out of memory") != std::string::npos;
}

std::string AvErrorText(int code) {
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  av_strerror(code, text.data(), text.size());
  return text.data();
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
struct Run {
  std::int64_t first = 0;                // the video's index of its first picture
  std::vector<std::uint8_t> pictures;    // palette indices, one picture after another
  std::vector<std::int64_t> timestamps;  // of its pictures
  std::vector<std::int64_t> before;      // of the pictures just before it, the nearest last
  std::vector<AVPacket*> packets;        // encoded, in decoding order
  bool encoded = false;

  Run() = default;
  ~Run() {
    for (AVPacket*& packet : packets) av_packet_free(&packet);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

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

// The FFmpeg side. The caller's thread gathers the pictures into runs;
// threads of the encoder's own each take the next run, make its pictures
// into frames, encode them with an encoder of the run's own, and write the
// runs' packets to the muxer in the order of the runs. FFmpeg is C: nothing
// may be thrown through it, so a failed write is remembered here and reported
// once FFmpeg has returned, and whatever fails on an encoding thread is
// reported by the caller's next call.
class FfmpegEncoder final : public VideoEncoder {
 public:
  FfmpegEncoder(VideoSink& target, const VideoSettings& given)
      : file(&target),
        fd(target.Descriptor()),
        info(Info(given.format)),
        settings(given),
        callerLane(given),
        width(callerLane.maker.Width()),
        height(callerLane.maker.Height()),
        pictureBytes(static_cast<std::size_t>(given.sourceWidth) * static_cast<std::size_t>(given.sourceHeight)),
        runPictures(given.runPictures > 0 ? static_cast<std::size_t>(given.runPictures) : kRunPictures) {
    try {
      const unsigned budget = given.threads > 0 ? static_cast<unsigned>(given.threads)
                                                : std::max(1U, std::thread::hardware_concurrency());
      // No more lanes than threads in the budget: each run has one at least.
      const unsigned lanes = std::clamp(budget / kCoresPerRun, 1U, kMostRunsAtOnce);
      runThreads = static_cast<int>(budget / lanes);
      Open();
      mostRuns = lanes + 1;  // one more ready for the first thread that is free
      for (unsigned k = 0; k < lanes; ++k) {
        try {
          workers.emplace_back([this] {
            pthread_setname_np(pthread_self(), "newyear-encode");
            Work();
          });
        } catch (const std::system_error&) {
          // No more threads may start (a process or memory limit): those
          // that did share the runs; with none, the caller encodes each run.
          break;
        }
      }
      if (workers.empty()) mostRuns = 1;
    } catch (...) {
      Stop();
      Release();
      throw;
    }
  }
  ~FfmpegEncoder() override {
    Stop();
    Release();
  }
  FfmpegEncoder(const FfmpegEncoder&) = delete;
  FfmpegEncoder& operator=(const FfmpegEncoder&) = delete;

  void Encode(const std::uint8_t* picture, std::int64_t timestamp) override;
  void Finish() override;
  std::uint64_t BytesWritten() const override { return size.load(); }

 private:
  // What a thread needs to encode runs: its own frame and packet, and a
  // picture maker sharing what the others worked out.
  struct Lane {
    PictureMaker maker;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    explicit Lane(const VideoSettings& s) : maker(s.colours, s.sourceWidth, s.sourceHeight, s.scale) {}
    explicit Lane(PictureMaker shared) : maker(std::move(shared)) {}
    ~Lane() {
      av_frame_free(&frame);
      av_packet_free(&packet);
    }
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;
  };

  VideoSink* file = nullptr;
  int fd = -1;
  const FormatInfo& info;
  VideoSettings settings;
  Lane callerLane;  // the caller's, where no thread could start; it also checks the size
  int width = 0;
  int height = 0;
  std::size_t pictureBytes = 0;
  std::size_t runPictures = 0;
  int runThreads = 1;
  std::int64_t position = 0;
  std::atomic<std::uint64_t> size{0};
  AVFormatContext* muxer = nullptr;
  AVStream* stream = nullptr;
  AVCodecContext* firstCodec = nullptr;  // opened with the file, for the first run
  Reader reader;                         // the faststart pass's, one at a time

  mutable std::mutex errorMutex;
  std::string writeError;
  std::mutex muxMutex;   // held while packets go to the muxer, one run after another
  std::mutex openMutex;  // one encoder starts at a time

  // The caller's: the run being gathered and the last timestamps given.
  std::unique_ptr<Run> filling;
  std::int64_t nextIndex = 0;
  std::deque<std::int64_t> recent;
  bool finished = false;

  std::vector<std::thread> workers;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::unique_ptr<Run>> runs;  // given and not yet written, in order
  std::deque<Run*> queued;                // of those, the ones no thread has taken
  std::size_t mostRuns = 1;               // given and not yet written, at most
  unsigned encodingNow = 0;
  bool lean = false;      // no room for encoders side by side: one run at a time, on one thread
  bool closing = false;   // no more runs will come
  bool stopping = false;  // no more runs, no index: give up
  std::atomic<bool> givingUp{false};
  std::exception_ptr failure;  // what ended the encoding, if anything

  [[noreturn]] void Fail(const std::string& what, int code, const std::string& said = "") const {
    {
      const std::scoped_lock lock(errorMutex);
      if (!writeError.empty()) throw OutputError(writeError);
    }
    std::string cause = what;
    if (code < 0) cause += ": " + AvErrorText(code);
    std::string detail = TakeLastLogError();
    if (!said.empty()) detail = detail.empty() ? said : detail + "; " + said;
    if (!detail.empty()) cause += " (" + detail + ")";
    // Want of memory is said first, however the library put it.
    const bool memory = code == AVERROR(ENOMEM) || SpeaksOfMemory(detail);
    throw OutputError(Translate("cannot write '%1%': %2%", file->Path(),
                                memory ? Translate("not enough memory (%1%)", cause) : cause));
  }

  // `what` is a message for the catalogue, %1% standing for `value`; it is
  // looked up only when the call failed.
  void Check(int code, const char* what, const char* value = "") const {
    if (code < 0) Fail(Translate(what, value), code);
  }

  // Makes a codec context and opens it with `threads`; gives avcodec_open2's
  // result and, where `said` is given, what the library said on stderr
  // meanwhile (only while no other thread runs: the progress bar writes there
  // too). The context is the caller's to free, opened or not.
  int OpenCodec(AVCodecContext*& codec, int threads, std::string* said) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(info.encoder);
    if (!encoder) Fail(Translate("this FFmpeg has no %1% encoder", info.encoder), 0);
    codec = avcodec_alloc_context3(encoder);
    if (!codec) Fail(Translate("cannot start the %1% encoder", info.label), AVERROR(ENOMEM));
    codec->width = width;
    codec->height = height;
    codec->time_base = AVRational{settings.timeBase.num, settings.timeBase.den};
    codec->framerate = AVRational{settings.timeBase.den, settings.timeBase.num};
    codec->sample_aspect_ratio = AVRational{settings.pixelShape.num, settings.pixelShape.den};
    codec->pix_fmt = info.pixelFormat;
    codec->thread_count = threads;
    codec->color_primaries = AVCOL_PRI_BT709;
    if (info.pixelFormat == AV_PIX_FMT_YUV420P) {
      codec->colorspace = AVCOL_SPC_BT709;
      codec->color_trc = AVCOL_TRC_BT709;
      codec->color_range = AVCOL_RANGE_MPEG;
      codec->chroma_sample_location = AVCHROMA_LOC_LEFT;  // as PictureMaker sites it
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
    std::optional<StderrCaught> caught;
    if (said) caught.emplace();
    const int opened = avcodec_open2(codec, encoder, &options);
    if (said) *said = caught->Release();
    const int unused = av_dict_count(options);
    av_dict_free(&options);
    if (opened >= 0 && unused != 0) throw std::logic_error(std::string(info.encoder) + " took not all of its options");
    return opened;
  }

  void Open() {
    QuietLibraries();
    TakeLastLogError();
    if (info.pixelFormat == AV_PIX_FMT_YUV420P && (width % 2 != 0 || height % 2 != 0)) {
      Fail(Translate("%1% in yuv420p needs an even width and height, not %2%x%3%", info.label, width, height), 0);
    }
    Check(avformat_alloc_output_context2(&muxer, nullptr, info.muxer, file->Path().c_str()),
          ForTranslation("cannot start"));

    std::string said;
    int opened = OpenCodec(firstCodec, runThreads, &said);
    if (opened < 0 && runThreads != 1) {
      // Threads a process or memory limit would not let start: one run at a
      // time on one thread, as the PNG files fall back.
      avcodec_free_context(&firstCodec);
      TakeLastLogError();
      lean = true;
      runThreads = 1;
      opened = OpenCodec(firstCodec, 1, &said);
    }
    if (opened < 0) Fail(Translate("cannot start the %1% encoder", info.label), opened, said);

    stream = avformat_new_stream(muxer, nullptr);
    if (!stream) Fail(Translate("cannot start the %1% encoder", info.label), AVERROR(ENOMEM));
    Check(avcodec_parameters_from_context(stream->codecpar, firstCodec), ForTranslation("cannot start"));
    stream->time_base = firstCodec->time_base;
    stream->avg_frame_rate = firstCodec->framerate;
    stream->sample_aspect_ratio = firstCodec->sample_aspect_ratio;

    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (!buffer) Fail(Translate("cannot start the %1% encoder", info.label), AVERROR(ENOMEM));
    muxer->pb =
        avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, &FfmpegEncoder::Write, &FfmpegEncoder::Seek);
    if (!muxer->pb) {
      av_free(buffer);
      Fail(Translate("cannot start the %1% encoder", info.label), AVERROR(ENOMEM));
    }
    muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
    muxer->opaque = this;
    muxer->io_open = &FfmpegEncoder::OpenReader;
    muxer->io_close2 = &FfmpegEncoder::CloseReader;

    AVDictionary* muxing = nullptr;
    for (const Option& option : info.muxerOptions) {
      if (option.key) av_dict_set(&muxing, option.key, option.value, 0);
    }
    const int header = avformat_write_header(muxer, &muxing);
    av_dict_free(&muxing);
    Check(header, ForTranslation("cannot write"));
  }

  void Release() noexcept {
    avcodec_free_context(&firstCodec);
    if (muxer) {
      FreeIoContext(muxer->pb);
      avformat_free_context(muxer);
      muxer = nullptr;
    }
  }

  // Ends the encoding threads without finishing the file (it is dropped).
  void Stop() noexcept {
    {
      const std::scoped_lock lock(mutex);
      stopping = true;
    }
    givingUp = true;
    changed.notify_all();
    for (std::thread& worker : workers) {
      if (worker.joinable()) worker.join();
    }
    workers.clear();
  }

  void NoteFailure(std::exception_ptr what) {
    {
      const std::scoped_lock lock(mutex);
      if (!failure) failure = std::move(what);
    }
    givingUp = true;
    changed.notify_all();
  }

  // An encoding thread: runs, one after another, until none are left.
  void Work() noexcept {
    try {
      Lane lane(callerLane.maker);
      for (;;) {
        Run* run = nullptr;
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [this] {
            return stopping || failure || (!queued.empty() && (!lean || encodingNow == 0)) || (closing && queued.empty());
          });
          if (stopping || failure || queued.empty()) break;
          run = queued.front();
          queued.pop_front();
          ++encodingNow;
        }
        EncodeTakenRun(*run, lane);
        WriteReadyRuns();
      }
    } catch (...) {
      NoteFailure(std::current_exception());
    }
  }

  // A run this thread has taken (counted in encodingNow): encoded, then no
  // longer counted, whatever happens.
  void EncodeTakenRun(Run& run, Lane& lane) {
    try {
      EncodeRun(run, lane);
    } catch (...) {
      {
        const std::scoped_lock lock(mutex);
        --encodingNow;
      }
      changed.notify_all();
      throw;
    }
    {
      const std::scoped_lock lock(mutex);
      --encodingNow;
      run.encoded = true;
    }
    changed.notify_all();
  }

  // The encoder of a run: the one opened with the file for the first run,
  // else a new one with the same settings (and so the same headers).
  AVCodecContext* RunCodec(const Run& run) {
    if (run.first == 0 && firstCodec) return std::exchange(firstCodec, nullptr);
    // x264 tells of a failed allocation on stderr itself; here that line
    // stays there, beside the one this program writes.
    AVCodecContext* codec = nullptr;
    int opened = 0;
    bool alone = false;
    {
      const std::scoped_lock lock(openMutex);
      const bool leanNow = [this] {
        const std::scoped_lock state(mutex);
        return lean;
      }();
      opened = OpenCodec(codec, leanNow ? 1 : runThreads, nullptr);
      alone = leanNow;
    }
    if (opened < 0 && !alone) {
      // No room for one more encoder beside the others: from now on one run
      // at a time, on one thread; this one waits until it is alone.
      avcodec_free_context(&codec);
      TakeLastLogError();
      {
        std::unique_lock lock(mutex);
        lean = true;
        --encodingNow;
        changed.notify_all();
        changed.wait(lock, [this] { return encodingNow == 0 || stopping || failure; });
        ++encodingNow;
      }
      const std::scoped_lock lock(openMutex);
      opened = OpenCodec(codec, 1, nullptr);
    }
    if (opened < 0) {
      avcodec_free_context(&codec);
      Fail(Translate("cannot start the %1% encoder", info.label), opened);
    }
    const AVCodecParameters* first = stream->codecpar;
    if (codec->extradata_size != first->extradata_size ||
        (first->extradata_size > 0 && std::memcmp(codec->extradata, first->extradata,
                                                  static_cast<std::size_t>(first->extradata_size)) != 0)) {
      avcodec_free_context(&codec);
      throw std::logic_error(std::string(info.encoder) + " gave another run other headers");
    }
    return codec;
  }

  // A frame of the lane's own that the encoder no longer holds.
  void FreshFrame(Lane& lane) const {
    if (!lane.frame) lane.frame = av_frame_alloc();
    if (!lane.frame) Fail(Translate("cannot start the %1% encoder", info.label), AVERROR(ENOMEM));
    AVFrame* frame = lane.frame;
    if (frame->buf[0] && av_frame_is_writable(frame)) return;
    av_frame_unref(frame);
    frame->format = info.pixelFormat;
    frame->width = width;
    frame->height = height;
    // Tagged as the stream is (OpenCodec's choices, kept in its parameters).
    const AVCodecParameters* tags = stream->codecpar;
    frame->sample_aspect_ratio = tags->sample_aspect_ratio;
    frame->color_primaries = tags->color_primaries;
    frame->colorspace = tags->color_space;
    frame->color_trc = tags->color_trc;
    frame->color_range = tags->color_range;
    frame->chroma_location = tags->chroma_location;
    Check(av_frame_get_buffer(frame, 0), ForTranslation("cannot start the %1% encoder"), info.label);
  }

  void EncodeRun(Run& run, Lane& lane) {
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> codec(RunCodec(run), [](AVCodecContext* c) {
      avcodec_free_context(&c);
    });
    if (!lane.packet) lane.packet = av_packet_alloc();
    if (!lane.packet) Fail(Translate("cannot start the %1% encoder", info.label), AVERROR(ENOMEM));
    for (std::size_t k = 0; k < run.timestamps.size(); ++k) {
      if (givingUp) return;
      FreshFrame(lane);
      AVFrame* frame = lane.frame;
      const std::uint8_t* picture = run.pictures.data() + k * pictureBytes;
      if (info.pixelFormat == AV_PIX_FMT_YUV420P) {
        lane.maker.MakeYuv420(picture, {frame->data[0], frame->linesize[0]}, {frame->data[1], frame->linesize[1]},
                              {frame->data[2], frame->linesize[2]});
      } else {
        lane.maker.MakeBgr0(picture, {frame->data[0], frame->linesize[0]});
      }
      frame->pts = run.first + static_cast<std::int64_t>(k);
      Check(avcodec_send_frame(codec.get(), frame), ForTranslation("cannot encode %1%"), info.label);
      Drain(codec.get(), run, lane.packet);
    }
    Check(avcodec_send_frame(codec.get(), nullptr), ForTranslation("cannot encode %1%"), info.label);
    Drain(codec.get(), run, lane.packet);
    std::vector<std::uint8_t>().swap(run.pictures);
  }

  // The packets the encoder has ready, kept with the run at their pictures' timestamps.
  void Drain(AVCodecContext* codec, Run& run, AVPacket* packet) {
    for (;;) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      Check(got, ForTranslation("cannot encode %1%"), info.label);
      const std::optional<std::int64_t> shown = run.TimestampOf(packet->pts);
      const std::optional<std::int64_t> decoded =
          packet->dts == AV_NOPTS_VALUE ? shown : run.TimestampOf(packet->dts);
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
        Fail(Translate("cannot encode %1%", info.label), AVERROR(ENOMEM));
      }
      av_packet_move_ref(kept, packet);
      run.packets.push_back(kept);
    }
  }

  // Every encoded run at the head of the line to the muxer, in order.
  void WriteReadyRuns() {
    const std::scoped_lock writing(muxMutex);
    for (;;) {
      std::unique_ptr<Run> run;
      {
        const std::scoped_lock lock(mutex);
        if (runs.empty() || !runs.front()->encoded) return;
        run = std::move(runs.front());
        runs.pop_front();
      }
      changed.notify_all();  // room for the caller's next run
      for (AVPacket* packet : run->packets) {
        if (givingUp) return;
        Check(av_interleaved_write_frame(muxer, packet), ForTranslation("cannot write"));
      }
    }
  }

  // The run being gathered, to the encoding threads (or, with none, encoded
  // here); waits while as many runs as may be are waiting already.
  void GiveRun() {
    Run* run = filling.get();
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [this] { return failure || runs.size() < mostRuns; });
      if (failure) std::rethrow_exception(failure);
      runs.push_back(std::move(filling));
      if (workers.empty()) {
        ++encodingNow;  // taken here
      } else {
        queued.push_back(run);
      }
    }
    changed.notify_all();
    if (workers.empty()) {
      EncodeTakenRun(*run, callerLane);
      WriteReadyRuns();
    }
  }

  // The index and the exact shape, once every packet is written.
  void End() {
    Check(av_write_trailer(muxer), ForTranslation("cannot write"));
    avio_flush(muxer->pb);
    Check(muxer->pb->error, ForTranslation("cannot write"));
    ExactWebmShape();
  }

  static int Write(void* opaque, std::uint8_t* data, int bytes) {
    auto* self = static_cast<FfmpegEncoder*>(opaque);
    {
      const std::scoped_lock lock(self->errorMutex);
      if (!self->writeError.empty()) return AVERROR(EIO);
    }
    try {
      self->file->Write(data, static_cast<std::size_t>(bytes));
    } catch (const std::exception& e) {
      const std::scoped_lock lock(self->errorMutex);
      self->writeError = e.what();
      return AVERROR(EIO);
    }
    self->position += bytes;
    self->size = std::max(self->size.load(), static_cast<std::uint64_t>(self->position));
    return bytes;
  }

  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<FfmpegEncoder*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(self->size.load());
    const off_t at = ::lseek(self->fd, static_cast<off_t>(offset), whence);
    if (at < 0) return AVERROR(errno);
    self->position = at;
    return at;
  }

  static int OpenReader(AVFormatContext* context, AVIOContext** io, const char* /*url*/, int flags,
                        AVDictionary** /*options*/) {
    // Only the muxer's own second pass over this file comes here, once.
    if ((flags & AVIO_FLAG_WRITE) != 0) return AVERROR(EPERM);
    auto* self = static_cast<FfmpegEncoder*>(context->opaque);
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

  // FFmpeg's WebM muxer gives the pixel shape as a display width rounded to
  // whole pixels (267x200 for 320x200 at 5:6, which players read as
  // 267:320). Once the file is complete, a display size of exactly the
  // right shape is written over it: the width kept and the height widened
  // (320x240), or, where the numbers must stay within the bytes the muxer
  // gave them, the nearest smaller size of the same shape.
  void ExactWebmShape() {
    const AVRational shape = stream->sample_aspect_ratio;
    if (info.format != VideoFormat::kWebm || shape.num <= 0 || shape.den <= 0 || shape.num == shape.den) return;
    const std::int64_t roundedWidth = av_rescale(width, shape.num, shape.den);
    // The tracks come in the first few hundred bytes, after the EBML header and the segment's info.
    std::array<std::uint8_t, 4096> head{};
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    if (got <= 0) return;
    const auto span = static_cast<std::size_t>(got);
    const auto widthAt = FindUnsigned(head.data(), span, 0x54B0, roundedWidth);  // DisplayWidth
    const auto heightAt = FindUnsigned(head.data(), span, 0x54BA, height);       // DisplayHeight
    if (!widthAt || !heightAt) return;
    // The display shape a:b in lowest terms, times the largest t that keeps
    // the width at most the picture's and each number within its bytes.
    const std::int64_t wide = std::int64_t{width} * shape.num;
    const std::int64_t tall = std::int64_t{height} * shape.den;
    const std::int64_t common = std::gcd(wide, tall);
    if (wide <= 0 || tall <= 0 || common <= 0) return;
    const std::int64_t a = wide / common;
    const std::int64_t b = tall / common;
    const std::int64_t t = std::min({width / a, Largest(widthAt->second) / a, Largest(heightAt->second) / b});
    if (t < 1) return;
    WriteUnsigned(widthAt->first, widthAt->second, a * t);
    WriteUnsigned(heightAt->first, heightAt->second, b * t);
  }

  static std::int64_t Largest(std::size_t bytes) {
    return bytes >= 7 ? std::numeric_limits<std::int32_t>::max() : (std::int64_t{1} << (8 * bytes)) - 1;
  }

  // Where the element `id` (two bytes) with the unsigned value `value`
  // begins its value, and in how many bytes.
  static std::optional<std::pair<std::size_t, std::size_t>> FindUnsigned(const std::uint8_t* bytes, std::size_t count,
                                                                         unsigned id, std::int64_t value) {
    for (std::size_t k = 0; k + 3 < count; ++k) {
      if (bytes[k] != (id >> 8U) || bytes[k + 1] != (id & 0xFFU) || (bytes[k + 2] & 0xF0U) != 0x80U) continue;
      const std::size_t length = bytes[k + 2] & 0x0FU;
      if (length == 0 || length > 8 || k + 3 + length > count) continue;
      std::int64_t stored = 0;
      for (std::size_t b = 0; b < length; ++b) stored = (stored << 8) | bytes[k + 3 + b];
      if (stored == value) return std::pair{k + 3, length};
    }
    return std::nullopt;
  }

  void WriteUnsigned(std::size_t offset, std::size_t bytes, std::int64_t value) {
    std::array<std::uint8_t, 8> big{};
    for (std::size_t b = 0; b < bytes; ++b) big[b] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - b)));
    if (::pwrite(fd, big.data(), bytes, static_cast<off_t>(offset)) != static_cast<ssize_t>(bytes)) {
      Fail(Translate("cannot write"), AVERROR(errno));
    }
  }

};

void FfmpegEncoder::Encode(const std::uint8_t* picture, std::int64_t timestamp) {
  {
    const std::scoped_lock lock(mutex);
    if (failure) std::rethrow_exception(failure);
  }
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
  if (filling->timestamps.size() == runPictures) GiveRun();
}

void FfmpegEncoder::Finish() {
  if (finished) return;
  if (filling) GiveRun();
  {
    std::unique_lock lock(mutex);
    closing = true;
    changed.notify_all();
    changed.wait(lock, [this] { return failure || (runs.empty() && encodingNow == 0); });
  }
  for (std::thread& worker : workers) worker.join();
  workers.clear();
  {
    const std::scoped_lock lock(mutex);
    if (failure) std::rethrow_exception(failure);
  }
  End();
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
