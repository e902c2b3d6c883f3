// Runs of a video encoded side by side and written one after another.
//
// The caller hands over runs in order. Worker threads each take the next run
// and encode it; whichever thread finishes a run then writes every encoded
// run at the head of the line, so the runs reach the file in the order given.
// Where no worker thread can start (a process limit), the caller's thread
// encodes each run as it is given. Nothing here knows what a run holds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace newyear {

// What a scheduler carries: the encoder's own run derives from it.
class ScheduledRun {
 public:
  virtual ~ScheduledRun() = default;

 protected:
  ScheduledRun() = default;
  ScheduledRun(const ScheduledRun&) = default;
  ScheduledRun& operator=(const ScheduledRun&) = default;
};

class RunScheduler {
 public:
  // `worker` is the thread's number from 0 (the caller's thread, which
  // encodes only where no thread started, is 0): state kept by number is
  // never used by two threads at once. Either routine may throw: the first failure stops the
  // rest and is thrown again to the caller.
  using EncodeRoutine = std::function<void(ScheduledRun& run, unsigned worker)>;
  using WriteRoutine = std::function<void(const ScheduledRun& run)>;

  // Starts up to `workers` threads; as many as start share the runs, one at
  // a time from the start where `oneAtATime`.
  RunScheduler(unsigned workers, bool oneAtATime, EncodeRoutine encode, WriteRoutine write);
  // Without Finish: stops, no run written further.
  ~RunScheduler();
  RunScheduler(const RunScheduler&) = delete;
  RunScheduler& operator=(const RunScheduler&) = delete;

  // The next run; waits while one run more than there are threads is given
  // and not yet written. Throws what ended the work, if anything did.
  void Give(std::unique_ptr<ScheduledRun> run);
  // Waits until every run given is written; throws as Give does.
  void Finish();
  // Throws what ended the work, if anything did.
  void ThrowFailure() const;

  // Called from the encode routine: from now on one run is encoded at a
  // time; waits until the calling run is the only one being encoded.
  void EncodeAlone();
  bool OneAtATime() const;
  // The work is abandoned (a failure, or the scheduler ended before Finish):
  // an encode or write routine may return early.
  bool Abandoned() const { return abandoned_.load(); }
  // The threads that started.
  unsigned Workers() const { return workers_; }

 private:
  struct Entry {
    std::unique_ptr<ScheduledRun> run;
    bool encoded = false;
  };

  void Work(unsigned worker) noexcept;
  void EncodeTaken(Entry& entry, unsigned worker);
  void WriteReady();
  void NoteFailure(std::exception_ptr what);
  void ThrowFailureLocked();
  void Stop() noexcept;

  EncodeRoutine encode_;
  WriteRoutine write_;
  std::vector<std::thread> threads_;
  unsigned workers_ = 0;  // started, set once

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Entry> given_;     // given and not yet written, in order
  std::deque<Entry*> waiting_;  // of those, the ones no thread has taken
  std::size_t mostGiven_ = 1;   // given and not yet written, at most
  unsigned encodingNow_ = 0;
  bool oneAtATime_ = false;
  bool closing_ = false;   // no more runs will come
  bool stopping_ = false;  // no more runs, none written: give up
  std::exception_ptr failure_;
  std::atomic<bool> abandoned_{false};
  std::mutex writeMutex_;  // held while runs are written, one after another
};

}  // namespace newyear
