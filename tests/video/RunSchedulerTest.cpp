// The run scheduler alone, with runs that only record what was done to them:
// every run encoded once and written once, in the order given, with no more
// runs held than the threads allow; runs encoded side by side, or one at a
// time once a run asks to be alone; a failure on any thread ends the work and
// reaches the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "video/RunScheduler.h"

namespace newyear::testing {
namespace {

// Runs given and not yet dropped by the scheduler, counted once Give returns.
std::atomic<int> held{0};

struct NumberedRun final : ScheduledRun {
  explicit NumberedRun(int n) : number(n) {}
  ~NumberedRun() override { --held; }
  NumberedRun(const NumberedRun&) = delete;
  NumberedRun& operator=(const NumberedRun&) = delete;
  int number;
};

int NumberOf(const ScheduledRun& run) { return static_cast<const NumberedRun&>(run).number; }

// Polls `done` until it holds or a minute has passed (a machine under load
// may be slow to start threads; a working scheduler ends far sooner).
template <class Condition>
bool Eventually(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// What the routines saw.
struct Record {
  std::mutex mutex;
  std::vector<int> encoded;
  std::vector<int> written;
  std::vector<unsigned> threads;
  std::atomic<int> encodingNow{0};
  std::atomic<int> mostAtOnce{0};
  std::atomic<int> mostHeld{0};
};

struct Case {
  const char* name;
  unsigned workers;
  bool oneAtATime;
  int runs;
  int aloneFrom;   // the run that asks to be encoded alone; -1: none
  int meetAtOnce;  // runs that wait for each other in their encoding (side by side); 0: none
};

// The record of one case: every run encoded once and written in order, no
// more runs held or encoded at once than the case allows.
void ExpectEveryRunOnceInOrder(const Case& c, Record& record, int mostAfterAlone, bool met) {
  std::vector<int> all(static_cast<std::size_t>(c.runs));
  for (int k = 0; k < c.runs; ++k) all[static_cast<std::size_t>(k)] = k;
  EXPECT_EQ(record.written, all);
  std::vector<int> encoded = record.encoded;
  std::sort(encoded.begin(), encoded.end());
  EXPECT_EQ(encoded, all);
  for (const unsigned thread : record.threads) EXPECT_LT(thread, std::max(c.workers, 1U));
  // One run for each thread, one ready for the first free and one being
  // written: a run more waits in Give.
  EXPECT_LE(record.mostHeld.load(), static_cast<int>(c.workers) + 2);
  EXPECT_EQ(held.load(), 0) << "runs kept after Finish";
  EXPECT_LE(record.mostAtOnce.load(), static_cast<int>(std::max(c.workers, 1U)));
  if (c.oneAtATime) {
    EXPECT_EQ(record.mostAtOnce.load(), 1);
  }
  if (c.aloneFrom >= 0) {
    EXPECT_LE(mostAfterAlone, 1);
  }
  if (c.meetAtOnce > 0) {
    EXPECT_TRUE(met) << "the runs were not encoded side by side";
  }
}

TEST(RunScheduler, EveryRunEncodedOnceAndWrittenInOrder) {
  // clang-format off
  const Case cases[] = {
      {"no thread: the caller encodes", 0, false, 7, -1, 0},
      {"one thread", 1, false, 7, -1, 0},
      {"three threads side by side", 3, false, 12, -1, 3},
      {"three threads, one at a time from the start", 3, true, 9, -1, 0},
      {"three threads until run 4 asks to be alone", 3, false, 12, 4, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    held = 0;
    Record record;
    std::atomic<bool> aloneAsked{false};
    std::atomic<int> mostAfterAlone{0};
    std::atomic<int> arrived{0};
    std::atomic<bool> met{true};
    {
      RunScheduler scheduler(
          c.workers, c.oneAtATime,
          [&](ScheduledRun& run, unsigned thread) {
            const int number = NumberOf(run);
            const int now = ++record.encodingNow;
            record.mostAtOnce = std::max(record.mostAtOnce.load(), now);
            if (aloneAsked) mostAfterAlone = std::max(mostAfterAlone.load(), now);
            if (c.meetAtOnce > 0 && number < c.meetAtOnce) {
              ++arrived;
              if (!Eventually([&] { return arrived.load() >= c.meetAtOnce; })) met = false;
            }
            if (number == c.aloneFrom) {
              --record.encodingNow;
              scheduler.EncodeAlone();
              aloneAsked = true;
              EXPECT_EQ(++record.encodingNow, 1) << "not alone";
            }
            {
              const std::scoped_lock lock(record.mutex);
              record.encoded.push_back(number);
              record.threads.push_back(thread);
            }
            --record.encodingNow;
          },
          [&](const ScheduledRun& run) {
            const std::scoped_lock lock(record.mutex);
            record.written.push_back(NumberOf(run));
          });
      for (int k = 0; k < c.runs; ++k) {
        scheduler.Give(std::make_unique<NumberedRun>(k));
        const int now = ++held;
        record.mostHeld = std::max(record.mostHeld.load(), now);
      }
      scheduler.Finish();
      EXPECT_EQ(scheduler.Workers(), c.workers);
    }
    ExpectEveryRunOnceInOrder(c, record, mostAfterAlone.load(), met.load());
  }
}

struct FailureCase {
  const char* name;
  unsigned workers;
  bool inWrite;  // the write of the run fails, not its encoding
};

TEST(RunScheduler, AFailureEndsTheWorkAndReachesTheCaller) {
  // clang-format off
  const FailureCase cases[] = {
      {"encoding on the caller's thread", 0, false},
      {"encoding on a thread", 3, false},
      {"writing on the caller's thread", 0, true},
      {"writing on a thread", 3, true},
  };
  // clang-format on
  constexpr int kFailing = 3;
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::mutex mutex;
    std::vector<int> written;
    std::string caught;
    RunScheduler scheduler(
        c.workers, false,
        [&](ScheduledRun& run, unsigned /*thread*/) {
          if (!c.inWrite && NumberOf(run) == kFailing) throw std::runtime_error("encoder broke");
        },
        [&](const ScheduledRun& run) {
          if (c.inWrite && NumberOf(run) == kFailing) throw std::runtime_error("disk full");
          const std::scoped_lock lock(mutex);
          written.push_back(NumberOf(run));
        });
    try {
      for (int k = 0; k < 40; ++k) scheduler.Give(std::make_unique<NumberedRun>(k));
      scheduler.Finish();
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    EXPECT_EQ(caught, c.inWrite ? "disk full" : "encoder broke");
    EXPECT_TRUE(scheduler.Abandoned());
    const std::scoped_lock lock(mutex);
    for (std::size_t k = 0; k < written.size(); ++k) EXPECT_EQ(written[k], static_cast<int>(k));
    EXPECT_LE(written.size(), static_cast<std::size_t>(kFailing)) << "a run after the failing one was written";
  }
}

TEST(RunScheduler, EndedBeforeFinishItStopsWithoutWritingTheRest) {
  std::atomic<int> writes{0};
  std::atomic<bool> release{false};
  {
    RunScheduler scheduler(
        2, false,
        [&](ScheduledRun& /*run*/, unsigned /*thread*/) {
          EXPECT_TRUE(Eventually([&] { return release.load() || scheduler.Abandoned(); }));
        },
        [&](const ScheduledRun& /*run*/) { ++writes; });
    for (int k = 0; k < 3; ++k) scheduler.Give(std::make_unique<NumberedRun>(k));
    // Destroyed with three runs taken or waiting and none written.
  }
  EXPECT_EQ(writes.load(), 0);
}

}  // namespace
}  // namespace newyear::testing
