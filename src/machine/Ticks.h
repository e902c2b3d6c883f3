// The PC timer: a 32-bit count of ticks at 1193182/65536 Hz (about 18.2065 Hz),
// and the arithmetic every back end does with it: ticks in an elapsed time,
// when a tick begins, the count's 32-bit reading and its wrapping differences.
#pragma once

#include <cstdint>
#include <numeric>

namespace newyear {

inline constexpr std::int64_t kTimerInputHz = 1193182;      // the timer chip's input clock
inline constexpr std::int64_t kTimerCyclesPerTick = 65536;  // one tick per full count of its divider

// One tick in seconds in lowest terms, 32768 / 596591: a time unit in which
// each tick is one.
inline constexpr std::int64_t kTickSecondsNumerator =
    kTimerCyclesPerTick / std::gcd(kTimerCyclesPerTick, kTimerInputHz);
inline constexpr std::int64_t kTickSecondsDenominator = kTimerInputHz / std::gcd(kTimerCyclesPerTick, kTimerInputHz);

inline constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
inline constexpr std::int64_t kCentisecondsPerSecond = 100;

// Whole ticks in an elapsed time of ns >= 0 nanoseconds. Counting in timer
// input cycles keeps every product inside 64 bits for any ns: whole seconds
// give whole cycles, and only the sub-second rest needs a division.
constexpr std::int64_t TicksIn(std::int64_t ns) {
  const std::int64_t seconds = ns / kNanosecondsPerSecond;
  const std::int64_t rest = ns % kNanosecondsPerSecond;
  const std::int64_t cycles = seconds * kTimerInputHz + rest * kTimerInputHz / kNanosecondsPerSecond;
  return cycles / kTimerCyclesPerTick;
}

// The first elapsed time, in nanoseconds, at which TicksIn reaches tick >= 0.
constexpr std::int64_t TickStart(std::int64_t tick) {
  const std::int64_t cycles = tick * kTimerCyclesPerTick;
  const std::int64_t seconds = cycles / kTimerInputHz;
  const std::int64_t rest = cycles % kTimerInputHz;
  // Rounded up: the first nanosecond by which all the cycles have passed.
  return seconds * kNanosecondsPerSecond + (rest * kNanosecondsPerSecond + kTimerInputHz - 1) / kTimerInputHz;
}

// The first tick that begins at or after an elapsed time of ns >= 0
// nanoseconds: a moment asked for is reached, never anticipated.
constexpr std::int64_t FirstTickFrom(std::int64_t ns) {
  if (ns <= 0) return 0;
  const std::int64_t tick = TicksIn(ns);
  return TickStart(tick) >= ns ? tick : tick + 1;
}

// The centisecond nearest to the start of tick >= 0. No tie can occur: the
// remainder of tick * 6553600 by 1193182 is even, while half of 1193182 is odd.
constexpr std::int64_t TickStartCentiseconds(std::int64_t tick) {
  return (tick * kCentisecondsPerSecond * kTimerCyclesPerTick * 2 + kTimerInputHz) / (2 * kTimerInputHz);
}

// What the 32-bit count shows after `ticks` ticks: the low 32 bits, signed.
constexpr std::int32_t TickReading(std::int64_t ticks) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks)));
}

// Elapsed ticks since a stored count, as a 32-bit signed difference.
constexpr std::int32_t TicksSince(std::int32_t now, std::int32_t stored) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(stored));
}

}  // namespace newyear
