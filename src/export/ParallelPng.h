// PNG files made on every core. Frames are independent, so each is scaled
// and compressed on a worker thread; the files are written by the thread
// that hands the frames in, one after another in frame order, so names,
// order and the safety of each file are those of writing them one by one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/OutputFile.h"
#include "export/PngWriter.h"
#include "export/Scaler.h"

namespace newyear {

class ParallelPngFiles {
 public:
  // threads 0: one per core the machine has.
  ParallelPngFiles(const PngWriter& png, ScaleOptions scale, unsigned threads = 0);
  // Stops the workers; files not yet written are not written.
  ~ParallelPngFiles();
  ParallelPngFiles(const ParallelPngFiles&) = delete;
  ParallelPngFiles& operator=(const ParallelPngFiles&) = delete;

  // Opens the file at `path` and takes a copy of the frame for it. Writes
  // earlier files once enough wait, so at most a few frames per thread (and
  // never more than kMostOpen files) are held. Throws OutputError for a file
  // that could not be opened, made or written.
  void Add(const std::string& path, const std::uint8_t* frame);
  // Writes every file still waiting. Throws OutputError.
  void Finish();

  static constexpr std::size_t kMostOpen = 24;

  unsigned Threads() const { return static_cast<unsigned>(workers_.size()); }

 private:
  struct Pending {
    std::unique_ptr<OutputFile> file;  // opened when the frame came in, so a refusal comes at once
    std::future<std::vector<std::uint8_t>> bytes;
  };
  void Work();
  void Stop() noexcept;
  void WriteOldest();

  PngWriter png_;
  Scaler scaler_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<std::vector<std::uint8_t>()>> jobs_;  // guarded by mutex_
  bool stopping_ = false;                                             // guarded by mutex_
  std::deque<Pending> pending_;                                       // the caller's thread only
  std::vector<std::thread> workers_;
};

}  // namespace newyear
