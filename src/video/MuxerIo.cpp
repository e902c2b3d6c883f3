/*
 * Four static callbacks carry the muxer's bytes: Write and Seek serve the main output context,
 * ReadBack and SeekBack a second, read-only one that OpenReader makes on request. Both contexts
 * work on the same descriptor, but only Seek moves its file offset. Attach has to come before the
 * header is written, and Detach after the last write. The MuxerIo must outlive both contexts,
 * since they hold pointers into it.
 */
#include "video/MuxerIo.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>

namespace newyear {

namespace {

constexpr int kIoBufferBytes = 1 << 16;

std::int64_t FileSize(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return AVERROR(errno);
  return info.st_size;
}

// The buffer is freed through the context because FFmpeg may have replaced the one given at
// allocation; avio_context_free leaves it alone.
void FreeIoContext(AVIOContext*& io) {
  if (!io) return;
  av_freep(&io->buffer);
  avio_context_free(&io);
}

AVIOContext* NewIoContext(int writable, void* opaque, int (*read)(void*, std::uint8_t*, int),
                          int (*write)(void*, std::uint8_t*, int), std::int64_t (*seek)(void*, std::int64_t, int)) {
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  AVIOContext* io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, writable, opaque, read, write, seek) : nullptr;
  // Without a context nobody else owns the buffer; av_free accepts null when the buffer itself was
  // missing.
  if (!io) av_free(buffer);
  return io;
}

}  // namespace

MuxerIo::MuxerIo(VideoSink& sink) : sink_(&sink), fd_(sink.Descriptor()) {}

MuxerIo::~MuxerIo() = default;

bool MuxerIo::Attach(AVFormatContext* muxer) {
  muxer->pb = NewIoContext(1, this, nullptr, &MuxerIo::Write, &MuxerIo::Seek);
  if (!muxer->pb) return false;
  muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
  // OpenReader receives only the format context, so it finds this object here; Write and Seek get
  // it from the IO context.
  muxer->opaque = this;
  muxer->io_open = &MuxerIo::OpenReader;
  muxer->io_close2 = &MuxerIo::CloseReader;
  return true;
}

void MuxerIo::Detach(AVFormatContext* muxer) noexcept { FreeIoContext(muxer->pb); }

std::string MuxerIo::WriteError() const {
  const std::scoped_lock lock(errorMutex_);
  return writeError_;
}

int MuxerIo::Overwrite(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
  if (::pwrite(fd_, bytes, count, static_cast<off_t>(offset)) != static_cast<ssize_t>(count)) return AVERROR(errno);
  return 0;
}

int MuxerIo::Write(void* opaque, std::uint8_t* data, int bytes) {
  auto* self = static_cast<MuxerIo*>(opaque);
  {
    const std::scoped_lock lock(self->errorMutex_);
    // The first failure sticks: later writes are refused before they reach the sink, and its
    // message is kept.
    if (!self->writeError_.empty()) return AVERROR(EIO);
  }
  try {
    self->sink_->Write(data, static_cast<std::size_t>(bytes));
  } catch (const std::exception& e) {
    const std::scoped_lock lock(self->errorMutex_);
    self->writeError_ = e.what();
    return AVERROR(EIO);
  }
  self->position_ += bytes;
  // Size is the furthest end reached, not the position: after 1000 bytes, seeking to 40 and
  // writing 8 leaves position 48 and size 1000.
  self->size_ = std::max(self->size_.load(), static_cast<std::uint64_t>(self->position_));
  return bytes;
}

std::int64_t MuxerIo::Seek(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<MuxerIo*>(opaque);
  // AVSEEK_FORCE is only a hint bit; left in, it would spoil the comparison below and the whence
  // given to lseek.
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(self->size_.load());
  const off_t at = ::lseek(self->fd_, static_cast<off_t>(offset), whence);
  if (at < 0) return AVERROR(errno);
  self->position_ = at;
  return at;
}

int MuxerIo::ReadBack(void* opaque, std::uint8_t* buffer, int size) {
  auto* reader = static_cast<Reader*>(opaque);
  for (;;) {
    const ssize_t got = ::pread(reader->fd, buffer, static_cast<std::size_t>(size), reader->position);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return AVERROR(errno);
    // FFmpeg expects the end of the file as AVERROR_EOF, not as a count of zero.
    if (got == 0) return AVERROR_EOF;
    reader->position += got;
    return static_cast<int>(got);
  }
}

std::int64_t MuxerIo::SeekBack(void* opaque, std::int64_t offset, int whence) {
  auto* reader = static_cast<Reader*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return FileSize(reader->fd);
  // From position 100, an offset of -30 gives 70; SEEK_SET passes through unchanged.
  if (whence == SEEK_CUR) offset += reader->position;
  if (whence == SEEK_END) offset += FileSize(reader->fd);
  if (offset < 0) return AVERROR(EINVAL);
  reader->position = offset;
  return offset;
}

int MuxerIo::OpenReader(AVFormatContext* context, AVIOContext** io, const char* /*url*/, int flags,
                        AVDictionary** /*options*/) {
  // Only the muxer's own second pass over this file comes here, once.
  if ((flags & AVIO_FLAG_WRITE) != 0) return AVERROR(EPERM);
  auto* self = static_cast<MuxerIo*>(context->opaque);
  self->reader_ = Reader{self->fd_, 0};
  *io = NewIoContext(0, &self->reader_, &MuxerIo::ReadBack, nullptr, &MuxerIo::SeekBack);
  return *io ? 0 : AVERROR(ENOMEM);
}

int MuxerIo::CloseReader(AVFormatContext* /*context*/, AVIOContext* io) {
  // The descriptor stays open, because the writer is still using it.
  FreeIoContext(io);
  return 0;
}

}  // namespace newyear
