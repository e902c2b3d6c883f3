/*
 * Runs are encoded on several threads and handed to the write routine in the order given. Give
 * appends each run to given_, which fixes that order, and lists it in waiting_, from which the
 * threads in Work take it; the thread that ends an encode then writes what stands ready at the
 * head. mutex_ guards the queues and counts, and changed_ announces their changes. The first
 * failure is kept in failure_, ends the waits and is thrown again to the caller.
 */
#include "video/RunScheduler.h"

#include <pthread.h>

#include <system_error>
#include <utility>

namespace newyear {

RunScheduler::RunScheduler(unsigned workers, bool oneAtATime, EncodeRoutine encode, WriteRoutine write)
    : encode_(std::move(encode)), write_(std::move(write)), oneAtATime_(oneAtATime) {
  for (unsigned k = 0; k < workers; ++k) {
    try {
      threads_.emplace_back([this, k] {
        pthread_setname_np(pthread_self(), "newyear-encode");
        Work(k);
      });
    } catch (const std::system_error&) {
      break;  // a process or memory limit: those that started share the runs
    }
  }
  // One run more than the threads, ready for the first that is free.
  workers_ = static_cast<unsigned>(threads_.size());
  mostGiven_ = workers_ + 1;
}

RunScheduler::~RunScheduler() { Stop(); }

void RunScheduler::Stop() noexcept {
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  abandoned_ = true;
  changed_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

void RunScheduler::ThrowFailureLocked() {
  if (failure_) std::rethrow_exception(failure_);
}

void RunScheduler::ThrowFailure() const {
  const std::scoped_lock lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

void RunScheduler::NoteFailure(std::exception_ptr what) {
  {
    const std::scoped_lock lock(mutex_);
    if (!failure_) failure_ = std::move(what);
  }
  abandoned_ = true;
  changed_.notify_all();
}

void RunScheduler::Give(std::unique_ptr<ScheduledRun> run) {
  Entry* entry = nullptr;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failure_ || given_.size() < mostGiven_; });
    ThrowFailureLocked();
    given_.push_back(Entry{std::move(run)});
    // A deque keeps references to its other elements valid while runs are pushed at the back and
    // popped at the front, so this pointer holds until the entry itself is popped.
    entry = &given_.back();
    if (workers_ == 0) {
      ++encodingNow_;  // taken here
    } else {
      waiting_.push_back(entry);
    }
  }
  changed_.notify_all();
  if (workers_ == 0) {
    try {
      EncodeTaken(*entry, 0);
      WriteReady();
    } catch (...) {
      NoteFailure(std::current_exception());
      throw;
    }
  }
}

void RunScheduler::Finish() {
  {
    std::unique_lock lock(mutex_);
    closing_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return failure_ || (given_.empty() && encodingNow_ == 0); });
  }
  // given_ empties before the last write is done, since WriteReady pops a run and then writes it.
  // The joins wait for that write, and ThrowFailure after them reports its failure.
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  ThrowFailure();
}

void RunScheduler::EncodeAlone() {
  std::unique_lock lock(mutex_);
  oneAtATime_ = true;
  // The calling run leaves the count while it waits, or two runs asking at once would wait for
  // each other. With two encoding, both step out and the count falls to 0; one wakes and makes it
  // 1, the other waits until that one is done.
  --encodingNow_;
  changed_.notify_all();
  changed_.wait(lock, [this] { return encodingNow_ == 0 || stopping_ || failure_; });
  ++encodingNow_;
}

bool RunScheduler::OneAtATime() const {
  const std::scoped_lock lock(mutex_);
  return oneAtATime_;
}

void RunScheduler::Work(unsigned worker) noexcept {
  try {
    for (;;) {
      Entry* entry = nullptr;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] {
          return stopping_ || failure_ || (!waiting_.empty() && (!oneAtATime_ || encodingNow_ == 0)) ||
                 (closing_ && waiting_.empty());
        });
        if (stopping_ || failure_ || waiting_.empty()) break;
        entry = waiting_.front();
        waiting_.pop_front();
        ++encodingNow_;
      }
      EncodeTaken(*entry, worker);
      WriteReady();
    }
  } catch (...) {
    NoteFailure(std::current_exception());
  }
}

// A run counted in encodingNow_: encoded, then no longer counted, whatever happens.
void RunScheduler::EncodeTaken(Entry& entry, unsigned worker) {
  try {
    encode_(*entry.run, worker);
  } catch (...) {
    {
      const std::scoped_lock lock(mutex_);
      --encodingNow_;
    }
    changed_.notify_all();
    throw;
  }
  {
    const std::scoped_lock lock(mutex_);
    --encodingNow_;
    // Once this is set and the lock released, another thread may write and pop the entry, so it is
    // not touched afterwards.
    entry.encoded = true;
  }
  changed_.notify_all();
}

// Every encoded run at the head of the line, in order.
void RunScheduler::WriteReady() {
  // Taken before mutex_ and held across the write, so that two threads cannot pop runs 1 and 2 and
  // write them the other way round.
  const std::scoped_lock writing(writeMutex_);
  for (;;) {
    std::unique_ptr<ScheduledRun> run;
    {
      const std::scoped_lock lock(mutex_);
      if (given_.empty() || !given_.front().encoded) return;
      run = std::move(given_.front().run);
      given_.pop_front();
    }
    changed_.notify_all();  // room for the caller's next run
    if (abandoned_) return;
    try {
      write_(*run);
    } catch (...) {
      // Known before another thread may write: no run goes after a failed one.
      NoteFailure(std::current_exception());
      throw;
    }
  }
}

}  // namespace newyear
