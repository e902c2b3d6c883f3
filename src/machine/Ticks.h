// The PC timer: a 32-bit count of ticks at 1193182/65536 Hz (about 18.2065 Hz).
#pragma once

#include <cstdint>

namespace newyear {

inline constexpr std::int64_t kTimerInputHz = 1193182;     // the timer chip's input clock
inline constexpr std::int64_t kTimerCyclesPerTick = 65536;  // one tick per full count of its divider

// Elapsed ticks since a stored count, as a 32-bit signed difference.
inline std::int32_t TicksSince(std::int32_t now, std::int32_t stored) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(stored));
}

}  // namespace newyear
