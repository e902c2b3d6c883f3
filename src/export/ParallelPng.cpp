#include "export/ParallelPng.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <utility>

#include "machine/Platform.h"

namespace newyear {

namespace {
// Frames held per thread: enough to keep every thread busy while the oldest
// file is written, few enough that memory stays small at any scale.
constexpr std::size_t kFramesPerThread = 2;
}  // namespace

ParallelPngFiles::ParallelPngFiles(const PngWriter& png, ScaleOptions scale, unsigned threads)
    : png_(png), scaler_(scale) {
  if (threads == 0) threads = std::max(1U, std::thread::hardware_concurrency());
  // Signals from outside go to the thread that opens the files, whose
  // handler removes the temporary ones: the workers start with them blocked
  // (a fault stays with the thread that makes it).
  sigset_t outside;
  sigfillset(&outside);
  for (const int fault : {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP, SIGSYS}) sigdelset(&outside, fault);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &outside, &previous);
  workers_.reserve(threads);
  try {
    for (unsigned k = 0; k < threads; ++k) workers_.emplace_back([this] { Work(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    Stop();
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

ParallelPngFiles::~ParallelPngFiles() { Stop(); }

void ParallelPngFiles::Stop() noexcept {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    jobs_.clear();  // their futures report a broken promise, and nobody asks
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void ParallelPngFiles::Work() {
  for (;;) {
    std::packaged_task<std::vector<std::uint8_t>()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();  // an exception is kept in the job's future
  }
}

void ParallelPngFiles::Add(const std::string& path, const std::uint8_t* frame) {
  const std::size_t held = std::min(kMostOpen, kFramesPerThread * workers_.size());
  while (pending_.size() >= held) WriteOldest();
  std::vector<std::uint8_t> copy(frame, frame + kFrameBytes);
  std::packaged_task<std::vector<std::uint8_t>()> job(
      [this, path, frame = std::move(copy)] {
        IndexedImage image;
        scaler_.Scale(frame.data(), image);
        return png_.Encode(path, image);
      });
  auto file = std::make_unique<OutputFile>(path);
  pending_.push_back(Pending{std::move(file), job.get_future()});
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void ParallelPngFiles::WriteOldest() {
  Pending oldest = std::move(pending_.front());
  pending_.pop_front();
  const std::vector<std::uint8_t> bytes = oldest.bytes.get();
  oldest.file->Write(bytes.data(), bytes.size());
  oldest.file->Commit();
}

void ParallelPngFiles::Finish() {
  while (!pending_.empty()) WriteOldest();
}

}  // namespace newyear
