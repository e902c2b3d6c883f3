// newyear-endurance: runs the show headless for many frames and checks the
// scene after every frame: the counts within their capacities, the writer
// flags in their order, the written text on screen and never more than one
// cycle's worth (the year's own count), every star walking its own ramp, the
// show reset leaving the sky alone and coming every 234 frames, and memory
// that does not grow.
//
//   newyear-endurance [--frames N] [--sample-every N] [--year YYYY|next]
//
// Prints memory samples and a summary; exits 1 at the first broken rule. No
// C++ allocation may happen after the first show cycle, and the resident size
// may not grow by more than 256 KiB in the second half of the run.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "core/scene/FrameBuffer.h"
#include "machine/VirtualPlatform.h"
#include "core/show/FrameSequencer.h"
#include "core/show/Program.h"
#include "core/writing/Writing.h"
#include "text/Moment.h"
#include "cli/YearOption.h"
#include "core/writing/Year.h"
#include "cli/DecimalCount.h"
#include "cli/StandardStreams.h"
#include "support/Bodies.h"

// Every C++ allocation of the process is counted, so that a frame that
// allocates shows up even when the allocator hides it from the resident size.
namespace {
std::atomic<std::uint64_t> allocations{0};
}  // namespace

void* operator new(std::size_t bytes) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) { return ::operator new(bytes); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t /*bytes*/) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t /*bytes*/) noexcept { std::free(p); }

namespace newyear {
namespace {

constexpr std::int64_t kFirstResetFrame = 235;
constexpr std::int64_t kCycleFrames = 234;

struct Options {
  std::int64_t frames = 100000;
  std::int64_t sampleEvery = 10000;
  std::int32_t year = kDefinedYear;
};

[[noreturn]] void Fail(std::int64_t frame, const std::string& what) {
  std::fprintf(stderr, "newyear-endurance: frame %lld: %s\n", static_cast<long long>(frame), what.c_str());
  std::exit(1);
}

// Resident memory from /proc/self/statm (its second field, in pages), read
// without the heap so that the reading itself allocates nothing.
std::int64_t ResidentKiB() {
  const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::array<char, 256> text{};
  const ssize_t length = read(fd, text.data(), text.size() - 1);
  close(fd);
  if (length <= 0) return -1;
  const char* const begin = text.data();
  const char* const end = begin + length;
  const char* const field = std::find(begin, end, ' ');
  std::int64_t pages = 0;
  if (field == end || std::from_chars(field + 1, end, pages).ec != std::errc()) return -1;
  return pages * sysconf(_SC_PAGESIZE) / 1024;
}

bool SameStar(const Star& a, const Star& b) {
  return a.x == b.x && a.y == b.y && a.color == b.color && a.step == b.step && a.speed == b.speed;
}

// The four ramps start at 100, 116, 132 and 148; a star belongs to one for ever.
int RampOf(std::uint8_t color) { return (color - 100) / 16; }

// What a star looks like one twinkle later.
Star Twinkled(Star star) {
  const int inRamp = (star.color - 100) % 16;
  if (inRamp == 0) star.step = 1;
  if (inRamp == 15) star.step = -1;
  star.color = static_cast<std::uint8_t>(star.color + star.step);
  return star;
}

class Checker {
 public:
  explicit Checker(const Scene& scene)
      : start_(scene.stars), previous_(scene.stars), cycleTextPixels_(CycleTextPixels(scene)) {}

  void AfterFrame(const Scene& s, std::int64_t frame) {
    if (s.cometCount < 0 || s.cometCount > kCometCapacity) Fail(frame, "cometCount " + std::to_string(s.cometCount));
    CheckWriters(s, frame);
    CheckTextPixels(s, frame);
    CheckStars(s, frame);
    previous_ = s.stars;
    maxComets_ = std::max(maxComets_, s.cometCount);
  }

  void Reset(std::int64_t frame) {
    const std::int64_t expected = resets_ == 0 ? kFirstResetFrame : lastReset_ + kCycleFrames;
    if (frame != expected) {
      Fail(frame, "show reset in frame " + std::to_string(frame) + ", expected " + std::to_string(expected));
    }
    lastReset_ = frame;
    ++resets_;
  }

  std::int64_t Resets() const { return resets_; }
  // What one cycle of this year's greeting deposits.
  std::int32_t CycleTextPixelCount() const { return cycleTextPixels_; }
  std::int32_t MaxComets() const { return maxComets_; }

 private:
  static void CheckWriters(const Scene& s, std::int64_t frame) {
    if (s.writerCount < 0 || s.writerCount > kWriterCount) Fail(frame, "writerCount " + std::to_string(s.writerCount));
    for (std::int32_t k = 1; k <= kWriterCount; ++k) {
      const bool a = s.arrived[k];
      const bool f = s.finished[k];
      const bool d = s.departed[k];
      if (k > s.writerCount && (a || f || d)) Fail(frame, "writer " + std::to_string(k) + " not launched but flagged");
      if (d && !f) Fail(frame, "writer " + std::to_string(k) + " departed but not finished");
      if (f && !a) Fail(frame, "writer " + std::to_string(k) + " finished but not arrived");
    }
  }

  void CheckTextPixels(const Scene& s, std::int64_t frame) const {
    if (s.textPixelCount < 0 || s.textPixelCount > cycleTextPixels_ || s.textPixelCount % 3 != 0) {
      Fail(frame, "textPixelCount " + std::to_string(s.textPixelCount));
    }
    for (std::int32_t k = 1; k <= s.textPixelCount; ++k) {
      const TextPixel& p = s.textPixels[k];
      if (p.x < 0 || p.x >= kScreenWidth || p.y < 0 || p.y >= kScreenHeight) {
        Fail(frame,
             "text pixel " + std::to_string(k) + " off screen at " + std::to_string(p.x) + "," + std::to_string(p.y));
      }
      if (s.textOffsets[k] != p.x + kScreenWidth * p.y || s.textRampTops[k] != (p.lettering ? 115 : 163)) {
        Fail(frame, "text pixel " + std::to_string(k) + " has another offset or ramp beside it");
      }
    }
  }

  void CheckStars(const Scene& s, std::int64_t frame) const {
    if (s.starCount != kStarCapacity) Fail(frame, "starCount " + std::to_string(s.starCount));
    for (std::int32_t k = 1; k <= kStarCapacity; ++k) {
      const Star& star = s.stars[k];
      const Star& first = start_[k];
      if (star.x != first.x || star.y != first.y || star.speed != first.speed) {
        Fail(frame, "star " + std::to_string(k) + " moved");
      }
      if (star.color < 100 || star.color > 163 || RampOf(star.color) != RampOf(first.color)) {
        Fail(frame, "star " + std::to_string(k) + " left its ramp: colour " + std::to_string(star.color));
      }
      if (star.step != 1 && star.step != -1) {
        Fail(frame, "star " + std::to_string(k) + " step " + std::to_string(star.step));
      }
      if (!SameStar(star, Twinkled(previous_[k]))) Fail(frame, "star " + std::to_string(k) + " did not twinkle by one");
    }
  }

  OneBasedArray<Star, kStarCapacity> start_;
  OneBasedArray<Star, kStarCapacity> previous_;
  std::int32_t cycleTextPixels_;
  std::int64_t resets_ = 0;
  std::int64_t lastReset_ = 0;
  std::int32_t maxComets_ = 0;
};

// The frame that ends the sparkle is run a second time on a copy of the show
// whose countdown is one higher, so that it does not reset. The copy makes the
// same random draws (only the ranges of the text's draws differ), so its stars
// and comets are what the real frame would leave without a reset; the real
// ones must be identical. The copies are made once and reused.
class ResetWitness {
 public:
  ResetWitness() : scene_(std::make_unique<Scene>()) {}

  void Before(const Scene& real, const VirtualPlatform& realPlatform) {
    *scene_ = real;
    platform_ = realPlatform;
    std::uint8_t* block = platform_.AllocateFrameBlock(kFrameBlockBytes);
    scene_->platform = &platform_;
    scene_->backBuffer = PlaceFrameInBlock(block);
    scene_->sparkleCountdown += 1;
    RunFrame(*scene_);
  }

  void After(const Scene& real, std::int64_t frame, Checker& checker) {
    const Scene& twin = *scene_;
    if (real.sparkling || !twin.sparkling) {
      if (real.sparkling != twin.sparkling) Fail(frame, "the reset went wrong");
      return;  // the sparkle clock did not run out in this frame
    }
    checker.Reset(frame);
    if (twin.textPixelCount != checker.CycleTextPixelCount()) {
      Fail(frame, "the cycle wrote " + std::to_string(twin.textPixelCount) + " text pixels");
    }
    if (real.writerCount != 0 || real.textPixelCount != 0 || real.finaleStarted || real.sparkleCountdown != 0) {
      Fail(frame, "the reset left writers or text behind");
    }
    for (std::int32_t k = 1; k <= kWriterCount; ++k) {
      if (real.arrived[k] || real.finished[k] || real.departed[k]) Fail(frame, "the reset left writer flags set");
    }
    if (real.cometCount != twin.cometCount || real.cometTimer != twin.cometTimer) {
      Fail(frame, "the reset changed the comet count or clock");
    }
    for (std::int32_t k = 1; k <= kCometCapacity; ++k) {
      if (!testing::SameBody(real.comets[k], twin.comets[k])) {
        Fail(frame, "the reset changed comet slot " + std::to_string(k));
      }
    }
    for (std::int32_t k = 1; k <= kStarCapacity; ++k) {
      if (!SameStar(real.stars[k], twin.stars[k])) Fail(frame, "the reset changed star " + std::to_string(k));
    }
    if (real.random.State() != twin.random.State() || real.random.Draws() != twin.random.Draws()) {
      Fail(frame, "the reset touched the random sequence");
    }
  }

 private:
  std::unique_ptr<Scene> scene_;
  VirtualPlatform platform_;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    const bool hasValue = k + 1 < argc;
    if ((arg == "--frames" || arg == "--sample-every") && hasValue) {
      std::int64_t& target = arg == "--frames" ? options.frames : options.sampleEvery;
      try {
        target = ParseCount(argv[++k], 1, std::numeric_limits<std::int64_t>::max());
      } catch (const CountError& e) {
        std::fprintf(stderr, "newyear-endurance: %s: %s\n", arg.c_str(), e.what());
        std::exit(2);
      }
    } else if (arg == "--year" && hasValue) {
      const std::string value = argv[++k];
      if (value != kNextYearWord && !ParseYear(value)) {
        std::fprintf(stderr, "newyear-endurance: %s\n", YearRefusal(value).c_str());
        std::exit(2);
      }
      options.year = ChosenYear(value, LocalToday());
    } else {
      std::fprintf(stderr, "usage: newyear-endurance [--frames N] [--sample-every N] [--year YYYY|next]\n");
      std::exit(2);
    }
  }
  return options;
}

// Allocations and resident memory through the run. From the end of the first
// cycle on, nothing may allocate. Resident memory is compared between the
// middle and the end of the run: before the middle, a sanitizer's own
// bookkeeping may still be touching fresh pages though the show allocates nothing.
class MemoryWatch {
 public:
  void AfterFrame(std::int64_t frame, const Options& options, std::int64_t resets) {
    if (frame == kFirstResetFrame + 1) {
      allocationsAfterFirstCycle_ = allocations.load();
      residentAfterFirstCycle_ = ResidentKiB();
    }
    if (frame % options.sampleEvery != 0 && frame != options.frames) return;
    const std::int64_t resident = ResidentKiB();
    residentMax_ = std::max(residentMax_, resident);
    if (residentMiddle_ < 0 && frame >= options.frames / 2) residentMiddle_ = resident;
    const std::uint64_t since = frame > kFirstResetFrame ? allocations.load() - allocationsAfterFirstCycle_ : 0;
    std::printf("frame %9lld  resets %6lld  resident %7lld KiB  allocations since the first cycle %llu\n",
                static_cast<long long>(frame), static_cast<long long>(resets), static_cast<long long>(resident),
                static_cast<unsigned long long>(since));
    std::fflush(stdout);
    if (since != 0) Fail(frame, "the show allocated memory while running");
  }

  void End(std::int64_t frames) const {
    const std::int64_t residentEnd = ResidentKiB();
    std::printf(
        "newyear-endurance: resident %lld KiB after the first cycle, %lld KiB half way, %lld KiB at the end "
        "(max %lld KiB)\n",
        static_cast<long long>(residentAfterFirstCycle_), static_cast<long long>(residentMiddle_),
        static_cast<long long>(residentEnd), static_cast<long long>(residentMax_));
    if (residentEnd > residentMiddle_ + 256) {
      Fail(frames, "resident memory grew by more than 256 KiB in the second half of the run");
    }
  }

 private:
  std::uint64_t allocationsAfterFirstCycle_ = 0;
  std::int64_t residentAfterFirstCycle_ = 0;
  std::int64_t residentMiddle_ = -1;
  std::int64_t residentMax_ = 0;
};

int Run(const Options& options) {
  auto scene = std::make_unique<Scene>();
  VirtualPlatform platform;
  if (!StartProgram(*scene, platform, options.year)) {
    std::fprintf(stderr, "newyear-endurance: the frame block could not be had\n");
    return 1;
  }
  Checker checker(*scene);
  if (checker.CycleTextPixelCount() > kTextPixelCapacity) {
    Fail(0, "a cycle of " + std::to_string(options.year) + " needs " + std::to_string(checker.CycleTextPixelCount()) +
                " text pixels, more than the capacity");
  }
  ResetWitness witness;
  std::printf(
      "newyear-endurance: %lld frames of the greeting of %d (%d text pixels a cycle), checking the scene "
      "after each\n",
      static_cast<long long>(options.frames), static_cast<int>(options.year),
      static_cast<int>(checker.CycleTextPixelCount()));
  std::fflush(stdout);

  // The first frame and the first reset witness make the run's only
  // allocations (the kept copy of the last frame, the witness's frame block).
  // From the end of the first cycle on, nothing may allocate.
  const auto started = std::chrono::steady_clock::now();
  MemoryWatch memory;
  for (std::int64_t frame = 1; frame <= options.frames; ++frame) {
    const bool mayReset = scene->sparkling && scene->sparkleCountdown == 1;
    if (mayReset) witness.Before(*scene, platform);
    RunFrame(*scene);
    if (platform.FramesPresented() != frame || scene->frameStart != static_cast<std::int32_t>(frame - 1)) {
      Fail(frame, "the frame clock drifted");
    }
    checker.AfterFrame(*scene, frame);
    if (mayReset) witness.After(*scene, frame, checker);
    memory.AfterFrame(frame, options, checker.Resets());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf(
      "newyear-endurance: %lld frames in %.1f s (%.0f frames/s), %lld show resets, up to %d comets; "
      "every invariant held after every frame\n",
      static_cast<long long>(options.frames), seconds, static_cast<double>(options.frames) / seconds,
      static_cast<long long>(checker.Resets()), checker.MaxComets());
  if (options.frames > kFirstResetFrame) memory.End(options.frames);
  return 0;
}

}  // namespace
}  // namespace newyear

int main(int argc, char** argv) {
  newyear::OpenStandardDescriptors();
  newyear::CheckStandardOutputAtExit("newyear-endurance");
  return newyear::Run(newyear::Parse(argc, argv));
}
