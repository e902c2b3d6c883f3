// The muxer's input and output: its bytes go to the video's file through the
// VideoSink (so the file appears under its name only when complete), its
// seeks to the file's descriptor, and the faststart pass of MP4 reads the file
// back while writing it. FFmpeg is C: nothing may be thrown through it, so a
// failed write is kept here and reported once FFmpeg has returned.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "export/VideoInterface.h"

struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;

namespace newyear {

class MuxerIo {
 public:
  explicit MuxerIo(VideoSink& sink);
  ~MuxerIo();
  MuxerIo(const MuxerIo&) = delete;
  MuxerIo& operator=(const MuxerIo&) = delete;

  // Gives `muxer` this IO; false where there was no memory for it.
  bool Attach(AVFormatContext* muxer);
  // Frees what Attach gave, before the muxer itself is freed.
  static void Detach(AVFormatContext* muxer) noexcept;

  // What a failed write said, or "".
  std::string WriteError() const;
  std::uint64_t Size() const { return size_.load(); }
  // Writes `count` bytes at `offset` of the file, past the muxer: 0, or
  // FFmpeg's code for the error.
  int Overwrite(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count);
  int Descriptor() const { return fd_; }

 private:
  // The faststart pass's reader: reads go by pread at their own position,
  // so the writer's file offset stays its own.
  struct Reader {
    int fd = -1;
    std::int64_t position = 0;
  };

  static int Write(void* opaque, std::uint8_t* data, int bytes);
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);
  static int ReadBack(void* opaque, std::uint8_t* buffer, int size);
  static std::int64_t SeekBack(void* opaque, std::int64_t offset, int whence);
  static int OpenReader(AVFormatContext* context, AVIOContext** io, const char* url, int flags, AVDictionary** options);
  static int CloseReader(AVFormatContext* context, AVIOContext* io);

  VideoSink* sink_;
  int fd_;
  std::int64_t position_ = 0;
  std::atomic<std::uint64_t> size_{0};
  Reader reader_;  // one at a time
  mutable std::mutex errorMutex_;
  std::string writeError_;
};

}  // namespace newyear
