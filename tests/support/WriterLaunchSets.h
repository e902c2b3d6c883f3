// Where and how fast each writer enters, by writer number, as the tests expect
// the show to launch them (kept apart from the show's own table).
#pragma once

#include <cstdint>

namespace newyear::testing {

struct LaunchSet {
  std::int32_t x, y, vx, vy;
};

inline constexpr LaunchSet kLaunchSets[8] = {{0, 0, 0, 0},     {-5, 150, 25, 0},    {150, 205, 15, -14},
                                             {30, -9, 15, 20}, {-20, 140, 20, -20}, {5, -5, 14, 4},
                                             {-5, 60, 20, -5}, {60, 205, 14, -15}};

}  // namespace newyear::testing
