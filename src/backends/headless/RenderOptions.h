// newyear-render's command line, read into one value before anything is
// decided, and the outputs it asks for, planned before anything is written.
#pragma once

#include <array>
#include <cstddef>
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
#include "cli/ProgramNames.h"
#include "export/Export.h"
#include "export/FrameWriter.h"

namespace newyear {

inline constexpr std::int64_t kMaxFrames = 1000000000;

// The kinds of output, in the order their writers run (the PNG files last).
enum class OutputKind : std::size_t { kRaw, kRgb, kVideo, kGif, kPng };
inline constexpr std::size_t kOutputKinds = 5;

// One kind of output, all that differs between kinds.
struct OutputKindRow {
  OutputKind kind;
  const char* option;     // "--raw"
  const char* valueName;  // translated where shown
  const char* help;       // translated where shown
  int defaultScale;       // 0: it takes no --scale, --aspect or --no-aspect
  const char* onlyAFile;  // why it needs a regular file of its own (translated where shown), or nullptr
  // Why a name of this kind is refused before anything is looked at, or "".
  std::string (*nameRefusal)(const std::string& name);
  // Its writer; nullptr for the PNG files, which their pattern names one by one.
  std::unique_ptr<FrameWriter> (*open)(const Destination& destination, ScaleOptions scale);
};
extern const std::array<OutputKindRow, kOutputKinds> kOutputKindRows;

// The options as given.
struct RenderOptions {
  std::int64_t frames = 0;  // how many, from `from` on; 0: not given
  std::int64_t from = 1;
  std::int64_t to = 0;  // the last frame; 0: not given
  // Each kind's name by OutputKind, as given (perhaps empty); none when not asked for.
  std::array<std::optional<std::string>, kOutputKinds> outputs;
  int scale = 1;
  bool scaleGiven = false;
  bool aspectGiven = false;  // --aspect or --no-aspect
  bool noAspect = false;
  std::string year;       // as given; empty: the show's own year
  std::string at;         // --at as given; empty: not given
  std::string startTime;  // --start-time as given; empty: not given

  std::optional<std::string>& Output(OutputKind kind) { return outputs[static_cast<std::size_t>(kind)]; }
  const std::optional<std::string>& Output(OutputKind kind) const { return outputs[static_cast<std::size_t>(kind)]; }
  bool operator==(const RenderOptions&) const = default;
};

struct RenderCommandLine {
  ParseOutcome outcome;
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
// of order or past the last there is, scaling without a picture, a bad PNG
// pattern, two outputs in one place.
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
