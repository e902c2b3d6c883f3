// When the number is complete: how many frames a cycle takes from its start
// to the frame that writes the number's last point, so that a cycle can be
// started to have the year written at a chosen moment.
#pragma once

#include <cstdint>
#include <functional>

namespace newyear {

// Frames from the frame of a show reset (or start-up's first frame, which
// begins a cycle the same way) to the frame in which the last digit writer
// deposits its last text pixel, at one frame per tick: 57 for 2000. Worked
// out by running the show of `year` on a machine of its own, so it follows
// the writers however their figures change.
std::int32_t FramesToNumberEnd(std::int32_t year);

// The --at cue of every back end, as ShowRun::restartTick: the cycle that
// writes the number's last point in the first tick that begins at or after a
// moment. `nanosecondsToMoment` says how long after start-up's tick 0 that
// moment is on the back end's clock (negative or zero: at once); it is asked
// before every frame until the cycle has begun. The lead is worked out once.
std::function<std::int32_t()> NumberCue(std::int32_t year, std::function<std::int64_t()> nanosecondsToMoment);

}  // namespace newyear
