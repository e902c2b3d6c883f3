// newyear-render's command line, read into one value before anything is
// decided, and the outputs it asks for, planned before anything is written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless/Render.h"
#include "cli/CommandLine.h"
#include "core/writing/Year.h"
#include "cli/Destination.h"
#include "cli/FramePattern.h"
#include "export/Export.h"
#include "export/FrameWriter.h"

namespace newyear {

inline constexpr const char* kRenderProgram = "newyear-render";
inline constexpr std::int64_t kMaxFrames = 1000000000;

// The options as given; an output's name is empty when it is not asked for.
struct RenderOptions {
  std::int64_t frames = 0;  // 0: not given
  std::int64_t from = 1;
  std::string rawPath;
  std::string gifPath;
  std::string pngPattern;
  std::string rgbPath;
  std::string videoPath;
  bool raw = false;
  bool rgb = false;
  bool gif = false;
  bool png = false;
  bool video = false;
  int scale = 1;
  bool scaleGiven = false;
  bool aspectGiven = false;  // --aspect or --no-aspect
  bool noAspect = false;
  std::string year;  // as given; empty: the show's own year
  std::string at;         // --at as given; empty: not given
  std::string startTime;  // --start-time as given; empty: not given

  bool operator==(const RenderOptions&) const = default;
};

struct RenderCommandLine {
  ParsedLine line;
  RenderOptions options;
};

RenderCommandLine ParseRenderCommandLine(int argc, const char* const* argv);

// One output named on the command line, and how its writer is made.
struct NamedOutput {
  const char* option;
  Destination destination;
  std::function<std::unique_ptr<FrameWriter>(const Destination&)> open;
};

struct OutputPlan {
  RenderRange range;
  std::vector<NamedOutput> outputs;     // every output but the PNG files
  std::optional<FramePattern> pattern;  // the PNG files' names
  ScaleOptions scale;
  bool video = false;  // the video module is needed
};

// The plan, or the usage error (one line without the program's name) that
// refuses the options: no output, a video name of no known kind, frames out
// of order, scaling without a picture, a bad PNG pattern, two outputs in one
// place.
struct PlannedOutputs {
  std::optional<OutputPlan> plan;
  std::string usageError;
};
// `today` is the local date for --year next without --start-time.
PlannedOutputs PlanOutputs(const RenderOptions& options, const CalendarDate& today);

// Every refusal a destination can give before the first frame, and a
// missing video module; throws OutputError.
void CheckOutputs(const OutputPlan& plan);

// Opens the writers and renders the plan's frames into them.
void RunPlan(const OutputPlan& plan, const std::function<void(std::int64_t done, std::int64_t total)>& progress);

}  // namespace newyear
