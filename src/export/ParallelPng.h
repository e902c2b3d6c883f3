// PNG files made on several cores. Frames are independent, so each is scaled
// and compressed on a worker thread; the files are written by the thread
// that hands the frames in, one after another in frame order, so names,
// order and the safety of each file are those of writing them one by one.
//
// The workers are sized to what the process may use: no more than the cores,
// the frames to come, and what its address space limit leaves room for, each
// with a small stack of its own whatever the stack limit says; where a
// thread cannot start (a process limit) the ones that did do the work, and
// with none the calling thread does it. The files open at once stay within
// the open-file limit.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/OutputFile.h"
#include "export/PngWriter.h"
#include "export/Scaler.h"

namespace newyear {

// What the process may still use, read from its limits when the files start.
struct PngResources {
  unsigned cores = 1;
  std::uint64_t frames = 0;           // to come; 0: not known
  std::uint64_t addressSpace = 0;     // bytes free under RLIMIT_AS; 0: no limit
  std::uint64_t freeDescriptors = 0;  // under RLIMIT_NOFILE; 0: no limit known

  static PngResources OfThisProcess(std::uint64_t frames);
};

// How many workers and how many files open at once `resources` allow, for
// frames enlarged as `scale` says.
struct PngWorkPlan {
  unsigned workers = 1;
  std::size_t filesHeld = 1;
};
PngWorkPlan PlanPngWork(const PngResources& resources, ScaleOptions scale);

class ParallelPngFiles {
 public:
  // threads 0: as the process's limits allow (see above); else at most that many.
  // `frames`, when known, is how many files are to come.
  ParallelPngFiles(const PngWriter& png, ScaleOptions scale, unsigned threads = 0, std::uint64_t frames = 0);
  // Stops the workers; files not yet written are not written.
  ~ParallelPngFiles();
  ParallelPngFiles(const ParallelPngFiles&) = delete;
  ParallelPngFiles& operator=(const ParallelPngFiles&) = delete;

  // Opens the file at `path` and takes a copy of the frame for it. Writes
  // earlier files once enough wait, so at most a few frames per thread (and
  // never more than kMostOpen files, nor more than the open-file limit
  // allows) are held. Throws OutputError for a file that could not be
  // opened, made or written, also for want of memory.
  void Add(const std::string& path, const std::uint8_t* frame);
  // Writes every file still waiting. Throws OutputError.
  void Finish();

  static constexpr std::size_t kMostOpen = 24;
  // The stack of each worker: scaling and libpng need little of it.
  static constexpr std::size_t kWorkerStackBytes = std::size_t{1} << 20;

  // The worker threads that run (0: the calling thread does the work).
  unsigned Threads() const { return static_cast<unsigned>(workers_.size()); }
  std::size_t FilesHeld() const { return held_; }

 private:
  struct Pending {
    std::string path;
    std::unique_ptr<OutputFile> file;  // opened when the frame came in, so a refusal comes at once
    std::future<std::vector<std::uint8_t>> bytes;
  };
  static void* Work(void* self);
  void StartWorkers(unsigned count);
  void Stop() noexcept;
  void WriteOldest();

  PngWriter png_;
  Scaler scaler_;
  std::size_t held_ = 1;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<std::vector<std::uint8_t>()>> jobs_;  // guarded by mutex_
  bool stopping_ = false;                                             // guarded by mutex_
  std::deque<Pending> pending_;                                       // the caller's thread only
  std::vector<pthread_t> workers_;
};

}  // namespace newyear
