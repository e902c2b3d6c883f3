/*
 * Steps a show frame by frame and counts the frames, so a test can look up the matching reference
 * hash; Start must succeed before the first Frame.
 */
#include "support/TestShow.h"

#include <fstream>
#include <stdexcept>

#include "core/show/FrameSequencer.h"
#include "core/show/Program.h"

namespace newyear::testing {

void TestShow::Start(std::int32_t year) {
  if (!StartProgram(*scene, platform, year)) throw std::runtime_error("start-up failed");
}

std::int64_t TestShow::Frame() {
  RunFrame(*scene);
  return ++framesRun;
}

// Only moves forward: with 10 frames run, RunUntil(5) does nothing.
void TestShow::RunUntil(std::int64_t frame) {
  while (framesRun < frame) Frame();
}

std::vector<std::string> ReferenceFrameHashes() {
  std::ifstream in(std::string(NEWYEAR_TEST_DATA_DIR) + "/reference-frames-0001-5000.sha256");
  if (!in) throw std::runtime_error("reference hashes not found");
  // The empty entry at index 0 makes size() the next frame number due, 1 at first, so a gap or
  // repeat throws.
  std::vector<std::string> hashes(1);
  std::int64_t number = 0;
  std::string hash;
  while (in >> number >> hash) {
    if (number != static_cast<std::int64_t>(hashes.size())) throw std::runtime_error("reference hashes out of order");
    hashes.push_back(hash);
  }
  return hashes;
}

}  // namespace newyear::testing
