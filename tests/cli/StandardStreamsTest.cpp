// The fault line: while one lives, every fault ends the process with the
// prepared line and status 1, also a stack that cannot grow; at its end the
// handlers before (the default's, or a sanitizer's) are back.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "cli/StandardStreams.h"

namespace newyear {
namespace {

// Deeper and deeper until the stack's limit; the frames are kept (no tail
// call), so the fault comes from the stack itself.
int Descend(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return depth >= 0 ? Descend(depth + 1) + frame[0] : 0;
}

TEST(FaultLine, EveryFaultIsOneLineAndStatusOne) {
  for (const int fault : kFaultSignals) {
    const std::string name = std::string("SIG") + sigabbrev_np(fault);
    SCOPED_TRACE(name);
    EXPECT_EXIT(
        {
          const FaultLine faults("prog", "cannot open the window: gave up (%1%)");
          std::raise(fault);
        },
        ::testing::ExitedWithCode(1), "^prog: cannot open the window: gave up \\(" + name + "\\)\n$");
    struct sigaction before {};
    sigaction(fault, nullptr, &before);
    { const FaultLine faults("prog", "gave up (%1%)"); }
    struct sigaction after {};
    sigaction(fault, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "the handler before is back";
  }
}

TEST(FaultLine, AStackThatCannotGrowIsToldToo) {
  EXPECT_EXIT(
      {
        const FaultLine faults("prog", "gave up (%1%)");
        std::exit(Descend(0));
      },
      ::testing::ExitedWithCode(1), "^prog: gave up \\(SIGSEGV\\)\n$");
}

}  // namespace
}  // namespace newyear
