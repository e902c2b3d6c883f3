// Puts one writer through its life by hand on a started show: launch set,
// flight steps until it arrives, then writing and departing steps.
#pragma once

#include <cstdint>

#include "support/TestShow.h"
#include "support/WriterLaunchSets.h"
#include "core/writing/Writers.h"

namespace newyear::testing {

inline void PlaceAtLaunch(Scene& s, std::int32_t n) {
  Body& w = s.writers[n];
  const LaunchSet& set = kLaunchSets[n];
  w.x = set.x;
  w.y = set.y;
  w.vx = set.vx;
  w.vy = set.vy;
  w.color = 100;
  s.arrived[n] = false;
  s.finished[n] = false;
  s.departed[n] = false;
  if (s.writerCount < n) s.writerCount = n;
}

// Flight steps until writer n arrives (at most 50); returns how many were taken.
inline int FlyIn(Scene& s, std::int32_t n) {
  int steps = 0;
  while (!s.arrived[n] && steps < 50) {
    UpdateWriter(s, n);
    ++steps;
  }
  return steps;
}

}  // namespace newyear::testing
