// The software extended build against a build with the native extended type:
// the two must present the same frames, byte for byte, over many show cycles.
// The native newyear-render writes its frames to a pipe; this build runs the
// show on the same virtual machine and compares each frame as it is presented.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/TestShow.h"

namespace newyear::testing {
namespace {

// Ten show cycles of 234 frames and the start of the next.
constexpr std::int64_t kFrames = 2400;

class FramesMatchNative : public ::testing::TestWithParam<std::int32_t> {};

// The defined show, and another year, whose digits are built at start-up on the same number rules.
TEST_P(FramesMatchNative, SoftwareExtendedPresentsTheNativeFramesOverTenCycles) {
  const std::int32_t year = GetParam();
  const std::string command = std::string("'") + NEWYEAR_NATIVE_RENDER + "' --frames " + std::to_string(kFrames) +
                              " --raw - --year " + std::to_string(year);
  FILE* native = popen(command.c_str(), "r");
  ASSERT_NE(native, nullptr) << command;

  std::vector<std::uint8_t> nativeFrame(kFrameBytes);
  std::int64_t matched = 0;
  std::int64_t firstDifferent = 0;
  std::int64_t differentPixels = 0;
  bool nativeEnded = false;
  TestShow show;
  show.platform.SetFrameSink([&](const std::uint8_t* frame, std::int64_t number) {
    if (firstDifferent != 0 || nativeEnded) return;
    if (std::fread(nativeFrame.data(), 1, kFrameBytes, native) != kFrameBytes) {
      nativeEnded = true;
      return;
    }
    if (std::memcmp(frame, nativeFrame.data(), kFrameBytes) == 0) {
      ++matched;
      return;
    }
    firstDifferent = number;
    for (std::size_t p = 0; p < kFrameBytes; ++p) differentPixels += frame[p] != nativeFrame[p] ? 1 : 0;
  });
  show.Start(year);
  show.RunUntil(kFrames);
  const bool nativeHasMore = firstDifferent == 0 && !nativeEnded && std::fgetc(native) != EOF;
  const int status = pclose(native);

  EXPECT_EQ(firstDifferent, 0) << "first different frame: " << firstDifferent << ", " << differentPixels
                               << " pixels differ";
  if (firstDifferent != 0) return;  // the native renderer was cut off; its status says nothing more
  EXPECT_FALSE(nativeEnded) << "the native renderer gave only " << matched << " frames";
  EXPECT_FALSE(nativeHasMore) << "the native renderer gave more than " << kFrames << " frames";
  EXPECT_EQ(status, 0) << command;
  EXPECT_EQ(matched, kFrames);
}

INSTANTIATE_TEST_SUITE_P(Years, FramesMatchNative, ::testing::Values(2000, 2027, 5678, 1970, 1111),
                         [](const ::testing::TestParamInfo<std::int32_t>& p) { return std::to_string(p.param); });

}  // namespace
}  // namespace newyear::testing
