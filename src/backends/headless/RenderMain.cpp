// newyear-render: the show without a window, frame for frame, into files.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "export/Export.h"
#include "export/FramePattern.h"
#include "export/OutputFile.h"
#include "export/ProgressBar.h"
#include "export/RawWriter.h"
#include "backends/headless/Render.h"
#include "core/writing/Year.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr const char* kProgram = "newyear-render";
constexpr std::int64_t kMaxFrames = 1000000000;

struct Options {
  std::int64_t frames = 0;
  std::int64_t from = 1;
  std::string rawPath;
  std::string gifPath;
  std::string pngPattern;
  int scale = 1;
  bool aspect = false;
  std::string year;
};

int UsageError(const std::string& message) {
  std::cerr << kProgram << ": " << message << " (see --help)\n";
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) try {
  Options options;
  CLI::App app{
      "Renders the New Year show on a deterministic clock, one frame per tick, with no window.\n"
      "Frame f is the 320x200 picture presented at the end of the show's f-th frame.\n"
      "Outputs (any combination, at least one):\n"
      "  --raw   each frame as 64,000 palette-index bytes, row after row;\n"
      "  --gif   one looping animated GIF at the show's 18.2 frames per second;\n"
      "  --png   one 8-bit palettised PNG per frame.\n"
      "Every file is written under a temporary name and renamed when complete.",
      kProgram};
  app.set_version_flag("--version", std::string(kProgram) + " " + NEWYEAR_VERSION, "Print the version and exit");
  app.option_defaults()->always_capture_default();
  CLI::Option* framesOption =
      app.add_option("--frames,-n", options.frames,
                     "Last frame to render; the show always starts at frame 1. Required, except with --gif, "
                     "which then takes one show cycle: frames 1..235, up to the show reset")
          ->check(CLI::Range(std::int64_t{1}, kMaxFrames))
          ->type_name("N")
          ->default_str("");
  app.add_option("--from", options.from, "First frame to write; the frames before it are computed but not written")
      ->check(CLI::Range(std::int64_t{1}, kMaxFrames))
      ->type_name("K");
  app.add_option("--raw", options.rawPath, "Write the raw frames to FILE ('-' for standard output)")
      ->type_name("FILE");
  app.add_option("--gif", options.gifPath, "Write an animated GIF to FILE ('-' for standard output)")
      ->type_name("FILE");
  app.add_option("--png", options.pngPattern,
                 "Write each frame to a PNG file named by PATTERN, a printf-style pattern with one integer "
                 "conversion for the frame number, e.g. shots/frame-%04d.png ('%%' is a percent sign)")
      ->type_name("PATTERN");
  CLI::Option* scaleOption =
      app.add_option("--scale", options.scale, "Enlarge each pixel N times in GIF and PNG output")
          ->check(CLI::Range(newyear::kMinScale, newyear::kMaxScale))
          ->type_name("N");
  CLI::Option* aspectOption = app.add_flag(
      "--aspect", options.aspect,
      "Give GIF and PNG output the VGA screen's 4:3 shape: every 5 rows become 6 (320x240 at scale 1, "
      "1600x1200 at scale 5). Without it, PNG files record the 5:6 pixel shape in their pHYs chunk");
  app.add_option("--year", options.year,
                 "The year the greeting names, four digits from 1000 to 9999 (default 2000, the show as it "
                 "always was): the digit writers write its digits, and nothing else changes")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return newyear::ParseYear(text) ? std::string() : "a year is four digits from 1000 to 9999, not '" + text + "'";
          },
          ""))
      ->type_name("YYYY");
  app.footer(
      "Examples:\n"
      "  newyear-render --gif greeting.gif\n"
      "  newyear-render --frames 300 --from 100 --png shots/frame-%04d.png --scale 5 --aspect\n"
      "  newyear-render --frames 300 --raw frames.raw\n"
      "  newyear-render --year 2027 --gif greeting-2027.gif");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << "\n" << std::flush;
    return std::cout ? 0 : kExitFailure;
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what());
  }

  const bool gif = !options.gifPath.empty();
  const bool png = !options.pngPattern.empty();
  const bool raw = !options.rawPath.empty();
  if (!raw && !gif && !png) return UsageError("choose at least one output: --raw, --gif or --png");
  if (framesOption->count() == 0) {
    if (!gif) return UsageError("--frames is required, except with --gif (one show cycle)");
    options.frames = newyear::kShowCycleLastFrame;
  }
  if (options.from > options.frames) {
    return UsageError("--from " + std::to_string(options.from) + " is after the last frame " +
                      std::to_string(options.frames));
  }
  if ((scaleOption->count() > 0 || aspectOption->count() > 0) && !gif && !png) {
    return UsageError("--scale and --aspect apply to --gif and --png output only");
  }
  std::unique_ptr<newyear::FramePattern> pattern;
  if (png) {
    try {
      pattern = std::make_unique<newyear::FramePattern>(newyear::FramePattern::Parse(options.pngPattern));
    } catch (const newyear::FramePatternError& e) {
      return UsageError(e.what());
    }
  }

  const newyear::ScaleOptions scale{options.scale, options.aspect};
  newyear::ProgressBar progress(stderr, newyear::ProgressBar::StderrIsTerminal());
  try {
    std::vector<std::unique_ptr<newyear::FrameWriter>> writers;
    if (raw) writers.push_back(std::make_unique<newyear::RawWriter>(options.rawPath));
    if (gif) writers.push_back(std::make_unique<newyear::GifExport>(options.gifPath, scale));
    if (png) writers.push_back(std::make_unique<newyear::PngExport>(*pattern, scale));
    std::vector<newyear::FrameWriter*> targets;
    targets.reserve(writers.size());
    for (auto& w : writers) targets.push_back(w.get());
    const std::int32_t year = options.year.empty() ? newyear::kDefinedYear : *newyear::ParseYear(options.year);
    newyear::RenderFrames({options.from, options.frames, year}, targets,
                          [&](std::int64_t done, std::int64_t total) { progress.Update(done, total); });
    progress.End();
  } catch (const std::exception& e) {
    progress.End();
    std::cerr << kProgram << ": " << e.what() << "\n";
    return kExitFailure;
  }
  return 0;
} catch (const std::exception& e) {
  // Only a failed allocation or a fault in the option table gets here.
  std::cerr << kProgram << ": " << e.what() << "\n";
  return kExitFailure;
}
