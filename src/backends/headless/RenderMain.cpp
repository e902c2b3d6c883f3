// newyear-render: the show without a window, frame for frame, into files.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/ConsoleText.h"
#include "export/DecimalCount.h"
#include "export/Destination.h"
#include "export/Export.h"
#include "export/FramePattern.h"
#include "export/OutputFile.h"
#include "export/ProgressBar.h"
#include "export/RawWriter.h"
#include "export/StandardStreams.h"
#include "backends/headless/Render.h"
#include "core/writing/Year.h"

namespace {

constexpr int kExitFailure = 1;
// For a command line that is refused; a failure while checking or writing the outputs ends with
// kExitFailure instead.
constexpr int kExitUsage = 2;
constexpr const char* kProgram = "newyear-render";
// The upper limit for both --frames and --from.
constexpr std::int64_t kMaxFrames = 1000000000;

struct Options {
  // 0 means not given: the option itself accepts 1 and up, and main puts in the show cycle's last
  // frame where that is allowed.
  std::int64_t frames = 0;
  std::int64_t from = 1;
  std::string rawPath;
  std::string gifPath;
  std::string pngPattern;
  std::string rgbPath;
  std::string videoPath;
  int scale = 1;
  bool aspect = true;
  bool noAspect = false;
  std::string year;
};

// Returns the exit status so that main can print and leave in one statement.
int UsageError(const std::string& message) {
  newyear::PrintErrorLine(kProgram, message + " (see --help)");
  return kExitUsage;
}

int Failure(const std::string& message) {
  newyear::PrintErrorLine(kProgram, message);
  return kExitFailure;
}

// Counts are decimal digits only; the number passes on without its leading
// zeros, so that CLI11 never reads "010" as octal.
CLI::Validator Count(std::int64_t min, std::int64_t max) {
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        // Used with transform(), not check(), so the rewritten text is what CLI11 converts: "007"
        // arrives as "7". A CountError becomes the validator's message, and CLI11 reports it as a
        // parse error. The limits are captured by value because the validator outlives this call.
        try {
          text = std::to_string(newyear::ParseCount(text, min, max));
          return "";
        } catch (const newyear::CountError& e) {
          return e.what();
        }
      },
      "COUNT in [" + std::to_string(min) + " - " + std::to_string(max) + "]", "count");
}

// One output named on the command line, and how its writer is made.
struct NamedOutput {
  const char* option;
  newyear::Destination destination;
  // Making the writer is put off until every destination has been compared and checked, so a
  // refused command line opens no writer.
  std::function<std::unique_ptr<newyear::FrameWriter>(const newyear::Destination&)> open;
};

}  // namespace

int main(int argc, char** argv) try {
  newyear::OpenStandardDescriptors();
  // Set up before parsing, because --help and --version print to standard output and return early.
  newyear::CheckStandardOutputAtExit(kProgram);
  newyear::RemoveTemporaryFilesOnSignals();
  Options options;
  CLI::App app{
      "Renders the New Year show on a deterministic clock, one frame per tick, with no window.\n"
      "Frame f is the 320x200 picture presented at the end of the show's f-th frame.\n"
      "Outputs (any combination, at least one):\n"
      "  --raw   each frame as 64,000 palette-index bytes, row after row;\n"
      "  --rgb   each frame as 192,000 bytes of 24-bit RGB, row after row;\n"
      "  --gif   one looping animated GIF at the show's 18.2 frames per second;\n"
      "  --png   one 8-bit palettised PNG per frame;\n"
      "  --video one video file at the show's own frame rate, 1193182/65536 Hz.\n"
      "Pictures (GIF, PNG, video) have the VGA screen's 4:3 shape unless --no-aspect.\n"
      "Every file is written under a temporary name and renamed when complete;\n"
      "devices, pipes and standard output ('-', /dev/stdout, /dev/fd/N) are written in place.",
      kProgram};
  app.set_version_flag("--version", std::string(kProgram) + " " + NEWYEAR_VERSION, "Print the version and exit");
  // Shows default values in the help. It affects only options added after it, so it must come
  // before them.
  app.option_defaults()->always_capture_default();
  // The empty default text keeps the stored 0 out of the help, since 0 is not a count a user could
  // give.
  CLI::Option* framesOption =
      app.add_option("--frames,-n", options.frames,
                     "Last frame to render; the show always starts at frame 1. Required, except with --gif or "
                     "--video, which then take one show cycle: frames 1..235, up to the show reset")
          ->transform(Count(1, kMaxFrames))
          ->type_name("N")
          ->default_str("");
  app.add_option("--from", options.from, "First frame to write; the frames before it are computed but not written")
      ->transform(Count(1, kMaxFrames))
      ->type_name("K");
  CLI::Option* rawOption =
      app.add_option("--raw", options.rawPath, "Write the raw frames to FILE ('-' for standard output)")
          ->type_name("FILE");
  CLI::Option* gifOption =
      app.add_option("--gif", options.gifPath, "Write an animated GIF to FILE ('-' for standard output)")
          ->type_name("FILE");
  CLI::Option* rgbOption =
      app.add_option("--rgb", options.rgbPath,
                     "Write the frames as 24-bit RGB to FILE ('-' for standard output), 320x200 each, for other "
                     "video and image tools")
          ->type_name("FILE");
  CLI::Option* videoOption =
      app.add_option("--video", options.videoPath,
                     "Write a video to FILE, its kind by the extension: .mp4 (H.264, for browsers and phones), .webm "
                     "(VP9) or .mkv (FFV1, lossless). 1280x960 unless --scale or --no-aspect say otherwise; each "
                     "frame's timestamp is its tick")
          ->type_name("FILE");
  CLI::Option* pngOption = app.add_option("--png", options.pngPattern,
                 "Write each frame to a PNG file named by PATTERN, a printf-style pattern with one integer "
                 "conversion for the frame number, e.g. shots/frame-%04d.png ('%%' is a percent sign)")
      ->type_name("PATTERN");
  // The default depends on the output, so the help text states it and the captured value 1 is
  // hidden.
  CLI::Option* scaleOption =
      app.add_option("--scale", options.scale,
                     "Enlarge each pixel N times in GIF, PNG and video output (default 1 for GIF and PNG, 4 for "
                     "video)")
          ->transform(Count(newyear::kMinScale, newyear::kMaxScale))
          ->type_name("N")
          ->default_str("");
  CLI::Option* aspectOption = app.add_flag(
      "--aspect", options.aspect,
      "The default: GIF, PNG and video output get the VGA screen's 4:3 shape, every 5 rows become 6 "
      "(320x240 at scale 1, 1280x960 at scale 4)");
  // Giving both flags is a parse error, so the order of the two on the command line never matters.
  CLI::Option* noAspectOption =
      app.add_flag("--no-aspect", options.noAspect,
                   "Keep the bare 320x200 pixels (times the scale); PNG files and videos then record the 5:6 "
                   "pixel shape instead (pHYs, sample aspect ratio)")
          ->excludes(aspectOption);
  app.add_option("--year", options.year, newyear::kYearOptionHelp)
      ->check(CLI::Validator(
          [](const std::string& text) {
            return newyear::ParseYear(text) ? std::string() : newyear::YearRefusal(text);
          },
          ""))
      ->type_name("YYYY");
  app.footer(
      "Examples:\n"
      "  newyear-render --video greeting.mp4\n"
      "  newyear-render --gif greeting.gif\n"
      "  newyear-render --frames 300 --from 100 --png shots/frame-%04d.png --scale 5\n"
      "  newyear-render --frames 300 --raw frames.raw\n"
      "  newyear-render --year 2027 --gif greeting-2027.gif");

  try {
    // The options' own checks run in here; the rules that involve several options follow after the
    // handlers.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << "\n";  // checked when standard output is closed at exit
    return 0;
  } catch (const CLI::ParseError& e) {
    // The status is always kExitUsage, whatever exit code CLI11 attaches to the error.
    return UsageError(e.what());
  }

  // An option given as --gif "" has a count of 1, so the presence tests below would take it for a
  // real output.
  for (const CLI::Option* option : {rawOption, rgbOption, gifOption, pngOption, videoOption}) {
    if (option->count() > 0 && option->as<std::string>().empty()) {
      return UsageError(option->get_name() + ": an empty name names no file");
    }
  }
  // Presence is read from the option counts, and the rest of main relies on these five flags.
  const bool gif = gifOption->count() > 0;
  const bool png = pngOption->count() > 0;
  const bool raw = rawOption->count() > 0;
  const bool rgb = rgbOption->count() > 0;
  const bool video = videoOption->count() > 0;
  if (!raw && !rgb && !gif && !png && !video) {
    return UsageError("choose at least one output: --raw, --rgb, --gif, --png or --video");
  }
  if (video && !newyear::VideoFormatFromPath(options.videoPath)) {
    return UsageError("--video '" + options.videoPath + "': the name must end in .mp4, .webm or .mkv");
  }
  // The default applies to the whole run: with --raw and --gif but no --frames, both outputs get
  // frames 1 to 235. With --raw alone the count must be given.
  if (framesOption->count() == 0) {
    if (!gif && !video) return UsageError("--frames is required, except with --gif or --video (one show cycle)");
    options.frames = newyear::kShowCycleLastFrame;
  }
  // Compared after the default is filled in, so --gif with --from 300 and no --frames is refused
  // against 235. Equal values are fine and write a single frame.
  if (options.from > options.frames) {
    return UsageError("--from " + std::to_string(options.from) + " is after the last frame " +
                      std::to_string(options.frames));
  }
  // Raw and RGB output have a fixed layout, so these options are refused when nothing would use
  // them. Beside a GIF, PNG or video they are accepted, and leave the raw and RGB files as they
  // are.
  if ((scaleOption->count() > 0 || aspectOption->count() > 0 || noAspectOption->count() > 0) && !gif && !png &&
      !video) {
    return UsageError("--scale, --aspect and --no-aspect apply to --gif, --png and --video output only");
  }
  // Null unless --png was given, so each use below stands behind `png`.
  std::unique_ptr<newyear::FramePattern> pattern;
  if (png) {
    try {
      pattern = std::make_unique<newyear::FramePattern>(newyear::FramePattern::Parse(options.pngPattern));
    } catch (const newyear::FramePatternError& e) {
      return UsageError(e.what());
    }
  }

  // Where each output goes, decided before anything is written: two outputs
  // in one place would mix or lose one of them.
  const newyear::ScaleOptions scale{options.scale, !options.noAspect};
  // The count, not the value, tells whether a scale was given: an explicit --scale 1 makes a video
  // at scale 1, while no --scale at all takes the video's larger default.
  const newyear::ScaleOptions videoScale{scaleOption->count() > 0 ? options.scale : newyear::kDefaultVideoScale,
                                         !options.noAspect};
  // Holds the outputs that go to one destination each. PNG is left out because its pattern names a
  // file per frame, and it gets its own comparison below.
  std::vector<NamedOutput> outputs;
  if (raw) {
    outputs.push_back({"--raw", newyear::Destination::Find(options.rawPath), [](const newyear::Destination& d) {
                         return std::make_unique<newyear::RawWriter>(d);
                       }});
  }
  if (rgb) {
    outputs.push_back({"--rgb", newyear::Destination::Find(options.rgbPath), [](const newyear::Destination& d) {
                         return std::make_unique<newyear::RgbExport>(d);
                       }});
  }
  if (video) {
    // The scale is captured by value, so the stored function does not depend on a local variable
    // when it is called later.
    outputs.push_back({"--video", newyear::Destination::Find(options.videoPath),
                       [videoScale](const newyear::Destination& d) {
                         return std::make_unique<newyear::VideoExport>(d, videoScale);
                       }});
  }
  if (gif) {
    outputs.push_back({"--gif", newyear::Destination::Find(options.gifPath), [scale](const newyear::Destination& d) {
                         return std::make_unique<newyear::GifExport>(d, scale);
                       }});
  }
  for (std::size_t a = 0; a < outputs.size(); ++a) {
    // Starting at a + 1 compares each pair once and no output with itself; four outputs make six
    // comparisons.
    for (std::size_t b = a + 1; b < outputs.size(); ++b) {
      if (outputs[a].destination.SamePlaceAs(outputs[b].destination)) {
        return UsageError(std::string(outputs[a].option) + " '" + outputs[a].destination.Path() + "' and " +
                          outputs[b].option + " '" + outputs[b].destination.Path() + "' name the same destination");
      }
    }
  }
  if (png) {
    for (const NamedOutput& output : outputs) {
      // Only the frames that will be written matter. With --png shot-%d.png and --raw shot-5.png,
      // frames 1 to 10 collide at frame 5, but with --from 6 that file is never written as a PNG.
      if (const auto frame = newyear::FrameReaching(*pattern, options.from, options.frames, output.destination)) {
        return UsageError("--png '" + pattern->Text() + "' names '" + pattern->Format(*frame) + "' for frame " +
                          std::to_string(*frame) + ", the destination of " + output.option + " '" +
                          output.destination.Path() + "'");
      }
    }
  }
  // Every refusal before the first frame.
  try {
    for (const NamedOutput& output : outputs) output.destination.Check();
    // Only the first PNG name is checked ahead; trouble with a later one comes up during rendering
    // and is reported by the handler there.
    if (png) newyear::Destination::Find(pattern->Format(options.from)).Check();
  } catch (const newyear::OutputError& e) {
    // The command line was valid but a destination cannot be used, so this is a failure and not a
    // usage error.
    return Failure(e.what());
  }

  // Declared outside the try block so that the handler can still end the bar.
  newyear::ProgressBar progress(stderr, newyear::ProgressBar::StderrIsTerminal());
  try {
    // Owns the writers. Being inside the try block, they are destroyed before the handler runs, so
    // their cleanup comes before the error message.
    std::vector<std::unique_ptr<newyear::FrameWriter>> writers;
    writers.reserve(outputs.size() + 1);
    // Writers are made in the order of `outputs` with PNG last, and RenderFrames serves them in
    // that order for each frame.
    for (const NamedOutput& output : outputs) writers.push_back(output.open(output.destination));
    if (png) writers.push_back(std::make_unique<newyear::PngExport>(*pattern, scale));
    // Borrowed pointers for RenderFrames, valid while `writers` is alive and unchanged.
    std::vector<newyear::FrameWriter*> targets;
    targets.reserve(writers.size());
    for (auto& w : writers) targets.push_back(w.get());
    // A year that is not empty has passed the option's check, so the result can be dereferenced
    // without a test.
    const std::int32_t year = options.year.empty() ? newyear::kDefinedYear : *newyear::ParseYear(options.year);
    // Progress counts computed frames, not written ones: with --from 100 and --frames 300 it runs
    // from 1 to 300. RenderFrames also calls Finish on each writer after the last frame, so
    // nothing is left to complete here.
    newyear::RenderFrames({options.from, options.frames, year}, targets,
                          [&](std::int64_t done, std::int64_t total) { progress.Update(done, total); });
    progress.End();
  } catch (const std::exception& e) {
    // The bar is ended before the error is printed, as on the normal path.
    progress.End();
    return Failure(e.what());
  }
  return 0;
} catch (const std::exception& e) {
  // Only a failed allocation or a fault in the option table gets here.
  return Failure(e.what());
}
