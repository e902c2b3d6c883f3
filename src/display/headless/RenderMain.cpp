// newyear-render: the show without a window, frame for frame, into files.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "display/headless/OutputFile.h"
#include "display/headless/RawWriter.h"
#include "display/headless/Render.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr const char* kProgram = "newyear-render";

struct Options {
  std::int64_t frames = 0;
  std::string rawPath;
};

int UsageError(const std::string& message) {
  // Standard error, because with '-' the frames themselves go to standard output.
  std::cerr << kProgram << ": " << message << " (see --help)\n";
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{
      "Renders the New Year show on a deterministic clock, one frame per tick, with no window.\n"
      "Frame f is the 320x200 picture presented at the end of the show's f-th frame;\n"
      "each is written as 64,000 palette-index bytes, row after row.",
      kProgram};
  // Must precede the add_option calls: CLI11 copies these defaults into each option as it is
  // created, so that help can show initial values.
  app.option_defaults()->always_capture_default();
  app.add_option("--frames,-n", options.frames, "Number of frames to render, from frame 1")
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{1000000000}))
      ->required();
  app.add_option("--raw", options.rawPath, "Write the raw frames to FILE ('-' for standard output)")
      ->type_name("FILE")
      ->required();
  app.footer("Example: newyear-render --frames 300 --raw frames.raw");

  // CallForHelp derives from ParseError, so its handler has to stand first, or --help would end as
  // a usage error with code 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what());
  }

  try {
    // Owns the writers; targets only borrows raw pointers, so this vector has to outlive the
    // render call.
    std::vector<std::unique_ptr<newyear::FrameWriter>> writers;
    writers.push_back(std::make_unique<newyear::RawWriter>(options.rawPath));
    std::vector<newyear::FrameWriter*> targets;
    for (auto& w : writers) targets.push_back(w.get());
    // Frames count from 1, so --frames 300 passes {1, 300}.
    newyear::RenderFrames({1, options.frames}, targets);
  } catch (const std::exception& e) {
    // An exception while building the writer or rendering lands here, after unwinding has
    // destroyed the writers.
    std::cerr << kProgram << ": " << e.what() << "\n";
    return kExitFailure;
  }
  return 0;
}
