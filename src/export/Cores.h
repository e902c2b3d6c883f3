// The cores this process may run on: those of its CPU affinity (taskset, a
// container's cpuset), as nproc counts them, not every core of the machine.
#pragma once

#include <sched.h>

#include <algorithm>
#include <thread>

namespace newyear {

inline unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace newyear
