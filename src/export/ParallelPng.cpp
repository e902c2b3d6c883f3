#include "export/ParallelPng.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <limits>
#include <new>
#include <utility>

#include "cli/Destination.h"
#include "cli/StandardStreams.h"
#include "cli/Translate.h"
#include "export/Cores.h"
#include "machine/Platform.h"

namespace newyear {

namespace {

// Frames held per thread: enough to keep every thread busy while the oldest
// file is written, few enough that memory stays small at any scale.
constexpr std::size_t kFramesPerThread = 2;
// Descriptors a waiting file holds: the file and its folder.
constexpr std::uint64_t kDescriptorsPerFile = 2;
// Descriptors kept free for the rest: putting a file in place, the other
// outputs, libraries.
constexpr std::uint64_t kSpareDescriptors = 8;

std::uint64_t OpenDescriptors() {
  std::uint64_t count = 0;
  if (DIR* open = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(open)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(open);
    return count > 0 ? count - 1 : 0;  // not the one reading the folder
  }
  // Without /proc: every descriptor below the highest one in use counts.
  const long most = sysconf(_SC_OPEN_MAX);
  for (long fd = 0; fd < std::min(most, 65536L); ++fd) {
    if (fcntl(static_cast<int>(fd), F_GETFD) >= 0) ++count;
  }
  return count;
}

std::uint64_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

PngResources PngResources::OfThisProcess(std::uint64_t frames) {
  PngResources r;
  r.cores = UsableCores();
  r.frames = frames;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const std::uint64_t used = AddressSpaceInUse();
    r.addressSpace = limit.rlim_cur > used ? limit.rlim_cur - used : 1;
  }
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const std::uint64_t open = OpenDescriptors();
    r.freeDescriptors = limit.rlim_cur > open ? limit.rlim_cur - open : 1;
  }
  return r;
}

PngWorkPlan PlanPngWork(const PngResources& resources, ScaleOptions scale) {
  const Scaler scaler(scale);
  const auto picture = static_cast<std::uint64_t>(scaler.Width()) * static_cast<std::uint64_t>(scaler.Height());
  // A worker's stack and, for each frame it holds, the frame, the enlarged
  // picture and its PNG bytes (at most about the picture's size).
  const std::uint64_t perWorker = ParallelPngFiles::kWorkerStackBytes + kFramesPerThread * (kFrameBytes + 2 * picture);
  std::uint64_t workers = std::max(1U, resources.cores);
  if (resources.frames > 0) workers = std::min(workers, resources.frames);
  // Half of what the address space limit leaves is for the workers; the
  // show, the other outputs and the libraries have the rest.
  if (resources.addressSpace > 0) workers = std::min(workers, resources.addressSpace / 2 / perWorker);
  PngWorkPlan plan;
  plan.workers = static_cast<unsigned>(std::max<std::uint64_t>(workers, 1));
  std::uint64_t held = std::min<std::uint64_t>(ParallelPngFiles::kMostOpen, kFramesPerThread * plan.workers);
  if (resources.freeDescriptors > 0) {
    const std::uint64_t free =
        resources.freeDescriptors > kSpareDescriptors ? resources.freeDescriptors - kSpareDescriptors : 0;
    held = std::min(held, free / kDescriptorsPerFile);
  }
  plan.filesHeld = static_cast<std::size_t>(std::max<std::uint64_t>(held, 1));
  return plan;
}

ParallelPngFiles::ParallelPngFiles(const PngWriter& png, ScaleOptions scale, unsigned threads, std::uint64_t frames)
    : png_(png), scaler_(scale) {
  const PngWorkPlan plan = PlanPngWork(PngResources::OfThisProcess(frames), scale);
  StartWorkers(threads == 0 ? plan.workers : std::min(threads, plan.workers));
  held_ = std::min(plan.filesHeld, kFramesPerThread * std::max<std::size_t>(workers_.size(), 1));
}

void ParallelPngFiles::StartWorkers(unsigned count) {
  // Signals from outside go to the thread that opens the files, whose
  // handler removes the temporary ones: the workers start with them blocked
  // (a fault stays with the thread that makes it).
  sigset_t outside;
  sigfillset(&outside);
  for (const int fault : kFaultSignals) sigdelset(&outside, fault);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &outside, &previous);
  // A stack of its own size: the default follows the stack limit, which may
  // be far more than the address space allows.
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  struct rlimit stackLimit {};
  std::size_t stack = kWorkerStackBytes;
  if (getrlimit(RLIMIT_STACK, &stackLimit) == 0 && stackLimit.rlim_cur != RLIM_INFINITY) {
    stack = std::min<std::size_t>(stack, stackLimit.rlim_cur);
  }
  stack = std::max<std::size_t>(stack, std::size_t{256} * 1024);
  pthread_attr_setstacksize(&attributes, stack);
  workers_.reserve(count);
  for (unsigned k = 0; k < count; ++k) {
    pthread_t worker{};
    // A thread that cannot start (a process or memory limit): those that did do the work.
    if (pthread_create(&worker, &attributes, &ParallelPngFiles::Work, this) != 0) break;
    workers_.push_back(worker);
  }
  pthread_attr_destroy(&attributes);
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
  for (const pthread_t worker : workers_) pthread_join(worker, nullptr);
  workers_.clear();
}

void* ParallelPngFiles::Work(void* self) {
  auto* files = static_cast<ParallelPngFiles*>(self);
  for (;;) {
    std::packaged_task<std::vector<std::uint8_t>()> job;
    {
      std::unique_lock<std::mutex> lock(files->mutex_);
      files->wake_.wait(lock, [files] { return files->stopping_ || !files->jobs_.empty(); });
      if (files->stopping_) return nullptr;
      job = std::move(files->jobs_.front());
      files->jobs_.pop_front();
    }
    job();  // an exception is kept in the job's future
  }
}

void ParallelPngFiles::Add(const std::string& path, const std::uint8_t* frame) {
  while (pending_.size() >= held_) WriteOldest();
  try {
    std::vector<std::uint8_t> copy(frame, frame + kFrameBytes);
    std::packaged_task<std::vector<std::uint8_t>()> job([this, path, frame = std::move(copy)] {
      IndexedImage image;
      scaler_.Scale(frame.data(), image);
      return png_.Encode(path, image);
    });
    auto file = std::make_unique<OutputFile>(path);
    pending_.push_back(Pending{path, std::move(file), job.get_future()});
    if (workers_.empty()) {
      job();  // no worker: this thread does the work
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  } catch (const std::bad_alloc&) {
    throw WriteOutOfMemory(path);
  }
}

void ParallelPngFiles::WriteOldest() {
  Pending oldest = std::move(pending_.front());
  pending_.pop_front();
  try {
    const std::vector<std::uint8_t> bytes = oldest.bytes.get();
    oldest.file->Write(bytes.data(), bytes.size());
    oldest.file->Commit();
  } catch (const std::bad_alloc&) {
    throw WriteOutOfMemory(oldest.path);
  }
}

void ParallelPngFiles::Finish() {
  while (!pending_.empty()) WriteOldest();
}

}  // namespace newyear
