// What the window back end does without a window: the clock before the show
// starts, the frame block, stop signals as keys, and the refusal to run
// without a display.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "backends/desktop/SdlPlatform.h"
#include "backends/desktop/StopSignals.h"

namespace newyear {
namespace {

TEST(SdlPlatform, BeforeTheWindowOpens) {
  SdlPlatform platform;
  EXPECT_EQ(platform.TickCount(), 0) << "the clock starts with the show";
  EXPECT_FALSE(platform.KeyWaiting());
  std::uint8_t* block = platform.AllocateFrameBlock(kFrameBlockBytes);
  ASSERT_NE(block, nullptr);
  // The whole block is ours: written at both ends, a block shorter than
  // asked is a fault that the sanitizer builds report.
  block[0] = 1;
  block[kFrameBlockBytes - 1] = 2;
  platform.IdleUntilTick(100);  // no clock yet: returns at once
  EXPECT_EQ(platform.TickCount(), 0);
}

// The handlers must be installed before the raise, because SIGTERM's default action would end the
// test process. The received signal is kept outside the platform object, which is constructed
// without being told about it and still reports the signal as a key.
TEST(SdlPlatform, AStopSignalIsOneWaitingKey) {
  InstallStopSignalHandlers();
  SdlPlatform platform;
  EXPECT_FALSE(platform.KeyWaiting());
  // raise returns after the handler has run in this thread, so the next line can read the recorded
  // signal without waiting.
  ASSERT_EQ(std::raise(SIGTERM), 0);
  EXPECT_EQ(StopSignalReceived(), SIGTERM);
  EXPECT_TRUE(platform.KeyWaiting());
  EXPECT_TRUE(platform.KeyWaiting()) << "asking again does not use it up";
  // Reading takes away the waiting key but not the record of the signal: StopSignal still answers
  // SIGTERM below, so a caller can tell a signal from a real key press after the keys are drained.
  platform.ReadKey();
  EXPECT_FALSE(platform.KeyWaiting()) << "read once, it is gone, so the key drain ends";
  EXPECT_EQ(platform.StopSignal(), SIGTERM);
  // Passing a null new action makes sigaction report the current disposition without changing it.
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL) << "a second signal would end the process at once";
}

TEST(SdlPlatform, NoDisplayIsReportedNotRunUnseen) {
  struct Case {
    const char* name;
    const char* display;  // nullptr: unset
    const char* wayland;
    const char* message;
  };
  // clang-format off
  const Case cases[] = {
      {"nothing set", nullptr, nullptr, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
      {"an X display that is not there", ":64999", nullptr, "cannot connect to the display DISPLAY=:64999"},
      {"a Wayland display that is not there", nullptr, "no-such-wayland-display-64999",
       "cannot connect to the display WAYLAND_DISPLAY=no-such-wayland-display-64999"},
  };
  // clang-format on
  ::unsetenv("SDL_VIDEODRIVER");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.display != nullptr)
      ::setenv("DISPLAY", c.display, 1);
    else
      ::unsetenv("DISPLAY");
    if (c.wayland != nullptr)
      ::setenv("WAYLAND_DISPLAY", c.wayland, 1);
    else
      ::unsetenv("WAYLAND_DISPLAY");
    SdlPlatform platform;
    std::string what;
    try {
      platform.EnterGraphicsMode();
    } catch (const DisplayUnavailable& e) {
      what = e.what();
    }
    EXPECT_NE(what.find(c.message), std::string::npos) << what;
    EXPECT_EQ(what.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(platform.TickCount(), 0) << "no show, no clock";
  }
}

// WAYLAND_DISPLAY is set on purpose: a display seems to be on offer, yet drawing in the root
// window or in a window given by id must still be refused for want of DISPLAY.
TEST(SdlPlatform, AGivenWindowNeedsAnXDisplay) {
  ::unsetenv("SDL_VIDEODRIVER");
  ::unsetenv("DISPLAY");
  ::setenv("WAYLAND_DISPLAY", "no-such-wayland-display-64999", 1);
  for (const WindowRequest& request :
       {WindowRequest{WindowKind::kRootWindow, false, 0}, WindowRequest{WindowKind::kForeignWindow, false, 0x400007}}) {
    SdlPlatform platform(request);
    std::string what;
    try {
      platform.EnterGraphicsMode();
    } catch (const DisplayUnavailable& e) {
      what = e.what();
    }
    EXPECT_NE(what.find("no X display (DISPLAY is not set)"), std::string::npos) << what;
  }
  ::unsetenv("WAYLAND_DISPLAY");
}

}  // namespace
}  // namespace newyear
