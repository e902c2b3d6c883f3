/*
 * Turns the command line of the renderer into open writers and a rendered range, in stages that
 * must run in order. Parsing fills plain options, planning turns them into a checked plan or a
 * single usage error, checking tries the destinations, and running opens the writers and renders.
 * One table describes the output kinds, and parsing, planning and the refusals loop over it rather
 * than naming each kind. PNG is the exception: its row has no opener, so it travels through the
 * plan as a pattern and gets its writer last.
 */
#include "backends/headless/RenderOptions.h"

#include <new>
#include <utility>

#include "cli/Moment.h"
#include "cli/Translate.h"
#include "cli/YearOption.h"
#include "core/writing/Year.h"
#include "export/RawWriter.h"
#include "export/VideoModule.h"
#include "export/VideoWriter.h"

#ifndef NEWYEAR_VERSION
#error "NEWYEAR_VERSION comes from the CMake project version"
#endif

namespace newyear {

namespace {

// Follows the validators' convention: an empty string means the name is accepted.
std::string NoVideoName(const std::string& name) {
  return VideoFormatFromPath(name) ? std::string()
                                   : Translate("--video '%1%': the name must end in %2%", name, VideoExtensionChoice());
}

}  // namespace

// clang-format off
const std::array<OutputKindRow, kOutputKinds> kOutputKindRows{{
    {OutputKind::kRaw, "--raw", ForTranslation("FILE"),
     ForTranslation("Write the raw frames to FILE ('-' for standard output)"), 0, nullptr, nullptr,
     [](const Destination& d, ScaleOptions) -> std::unique_ptr<FrameWriter> { return std::make_unique<RawWriter>(d); }},
    {OutputKind::kRgb, "--rgb", ForTranslation("FILE"),
     ForTranslation("Write the frames as 24-bit RGB to FILE ('-' for standard output), 320x200 each, for other "
                    "video and image tools"),
     0, nullptr, nullptr,
     [](const Destination& d, ScaleOptions) -> std::unique_ptr<FrameWriter> {
       // The palette comes from a short run of the show at the first call to ShowColourTable;
       // later openers reuse the result.
       return std::make_unique<RgbExport>(d, ShowColourTable());
     }},
    {OutputKind::kVideo, "--video", ForTranslation("FILE"),
     ForTranslation("Write a video to FILE, its kind by the extension: .mp4 (H.264, for browsers and phones), .webm "
                    "(VP9) or .mkv (FFV1, lossless). 1280x960 unless --scale or --no-aspect say otherwise; each "
                    "frame's timestamp is its tick"),
     kDefaultVideoScale, kVideoNeedsAFile, NoVideoName,
     [](const Destination& d, ScaleOptions scale) -> std::unique_ptr<FrameWriter> {
       return std::make_unique<VideoExport>(d, scale, ShowColourTable());
     }},
    {OutputKind::kGif, "--gif", ForTranslation("FILE"),
     ForTranslation("Write an animated GIF to FILE ('-' for standard output)"), 1, nullptr, nullptr,
     [](const Destination& d, ScaleOptions scale) -> std::unique_ptr<FrameWriter> {
       return std::make_unique<GifExport>(d, scale, ShowColourTable());
     }},
    {OutputKind::kPng, "--png", ForTranslation("PATTERN"),
     ForTranslation("Write each frame to a PNG file named by PATTERN, a printf-style pattern with one integer "
                    "conversion for the frame number, e.g. frame-%04d.png ('%%' is a percent sign)"),
     1, nullptr, nullptr, nullptr},
}};
// clang-format on

RenderCommandLine ParseRenderCommandLine(int argc, const char* const* argv) {
  RenderCommandLine parsed;
  // CLI11 keeps references to the bound variables and writes to them while parsing, so everything
  // bound below must stay alive until ParseArguments returns.
  RenderOptions& options = parsed.options;
  CLI::App app{Translate("Renders the New Year show on a deterministic clock, one frame per tick, with no window.\n"
                         "Frame f is the 320x200 picture presented at the end of the show's f-th frame.\n"
                         "Outputs (any combination, at least one):\n"
                         "  --raw    each frame as 64,000 palette-index bytes, row after row;\n"
                         "  --rgb    each frame as 192,000 bytes of 24-bit RGB, row after row;\n"
                         "  --gif    one looping animated GIF at the show's 18.2 frames per second;\n"
                         "  --png    one 8-bit palettised PNG per frame;\n"
                         "  --video  one video file at the show's own frame rate, 1193182/65536 Hz.\n"
                         "Pictures (GIF, PNG, video) have the VGA screen's 4:3 shape unless --no-aspect.\n"
                         "Every file is written under a temporary name and renamed when complete;\n"
                         "devices, pipes and standard output ('-', /dev/stdout, /dev/fd/N) are written in place.\n"
                         "No two outputs may name the same destination: one file (also by another name, as ./x\n"
                         "or through a linked folder), one descriptor, device or pipe, or one of the PNG files."),
               kRenderProgram};
  AddVersionFlag(app, kRenderProgram, NEWYEAR_VERSION);
  // Makes the help show each variable's present value as its default. The options that set an
  // empty default string opt out, because their value when absent depends on the other options.
  app.option_defaults()->always_capture_default();
  // The option pointers are kept because only their count tells, after parsing, whether the user
  // gave the option.
  CLI::Option* framesOption =
      app.add_option("--frames,-n", options.frames,
                     Translate("How many frames to write, from --from on (as ffmpeg's -frames). Required, or --to, "
                               "except with --gif or --video, which then take one show cycle: frames 1..235, up to "
                               "the show reset"))
          ->transform(CountValidator(1, kMaxFrames))
          ->type_name("N")
          ->default_str("");
  app.add_option("--from", options.from,
                 Translate("First frame to write (1 unless given); the frames before it are computed but not written"))
      ->transform(CountValidator(1, kMaxFrames))
      ->type_name("K");
  CLI::Option* toOption =
      app.add_option("--to", options.to, Translate("Last frame to write, instead of a count of --frames"))
          ->transform(CountValidator(1, kMaxFrames))
          ->type_name("L")
          ->default_str("")
          ->excludes(framesOption);
  std::array<CLI::Option*, kOutputKinds> outputOptions{};
  std::array<std::string, kOutputKinds> names;
  // The slot comes from the row's kind, not from its position in the table. The table holds texts
  // only marked for translation; they are translated here, once the catalogue has been started.
  for (const OutputKindRow& row : kOutputKindRows) {
    const auto k = static_cast<std::size_t>(row.kind);
    outputOptions[k] = app.add_option(row.option, names[k], Translate(row.help))->type_name(Translate(row.valueName));
  }
  CLI::Option* scaleOption =
      app.add_option(
             "--scale", options.scale,
             Translate("Enlarge each pixel N times in GIF, PNG and video output (default 1 for GIF and PNG, 4 for "
                       "video)"))
          ->transform(CountValidator(kMinScale, kMaxScale))
          ->type_name("N")
          ->default_str("");
  // Exists only to give the flag something to bind to. After parsing, the flag's count is used and
  // this value is not read.
  bool aspect = true;
  CLI::Option* aspectOption = app.add_flag(
      "--aspect", aspect,
      Translate("The default: GIF, PNG and video output get the VGA screen's 4:3 shape, every 5 rows become 6 "
                "(320x240 at scale 1, 1280x960 at scale 4)"));
  CLI::Option* noAspectOption =
      app.add_flag("--no-aspect", options.noAspect,
                   Translate("Keep the bare 320x200 pixels (times the scale); PNG files and videos then record the 5:6 "
                             "pixel shape instead (pHYs, sample aspect ratio)"))
          ->excludes(aspectOption);
  AddYearOption(app, options.year);
  app.add_option("--start-time", options.startTime,
                 Translate("The local date and time at which the rendered show starts (start-up and frame 1, tick 0), "
                           "YYYY-MM-DDTHH:MM[:SS]; its date is the one --year next goes by"))
      ->type_name(Translate("DATE-TIME"))
      ->check(CLI::Validator(
          [](const std::string& text) {
            // A time of day without a date is refused too, since the rendered show has no current
            // day to complete it from.
            const std::optional<MomentText> moment = ParseMoment(text);
            return moment && moment->dated ? std::string()
                                           : Translate("a start time is YYYY-MM-DDTHH:MM[:SS], not '%1%'", text);
          },
          "", "StartTime"));
  // Only the form is checked here. Which moment a bare time means depends on --start-time, so that
  // is settled in ResolveCue.
  app.add_option(
         "--at", options.at,
         Translate("With --start-time: start a new cycle of the show so that the number's last point is written in "
                   "the first frame at or after TIME, as newyear-show --at does: HH:MM[:SS] (the next such moment "
                   "from the start) or YYYY-MM-DDTHH:MM[:SS]"))
      ->type_name(Translate("TIME"))
      ->check(MomentValidator());
  app.footer(
      Translate("Examples:\n"
                "  newyear-render --video greeting.mp4\n"
                "  newyear-render --gif greeting.gif\n"
                "  newyear-render --from 100 --frames 200 --png frame-%04d.png --scale 5\n"
                "  newyear-render --frames 300 --raw frames.raw\n"
                "  newyear-render --year 2027 --gif greeting-2027.gif\n"
                "  newyear-render --start-time 2026-12-31T23:59:00 --at 00:00 --year next \\\n"
                "                 --from 1050 --to 1200 --png 'midnight-%04d.png'"));

  parsed.outcome = ParseArguments(app, argc, argv, kRenderProgram);
  for (std::size_t k = 0; k < kOutputKinds; ++k) {
    // The name is copied only for an option that was given, so an empty name on the command line
    // stays distinct from no option at all; OptionsRefusal reports the former.
    if (outputOptions[k]->count() > 0) options.outputs[k] = names[k];
  }
  // From here on 0 stands for "not given", a value outside the range of 1 to kMaxFrames that both
  // options are validated against.
  if (framesOption->count() == 0) options.frames = 0;
  if (toOption->count() == 0) options.to = 0;
  // Recorded separately from the values, since an explicit --scale 1 has to override the video
  // default and has to be refused when there is no picture output.
  options.scaleGiven = scaleOption->count() > 0;
  options.aspectGiven = aspectOption->count() > 0 || noAspectOption->count() > 0;
  return parsed;
}

namespace {

// The last frame the options ask for; past kMaxFrames when a count goes too far.
std::int64_t LastFrame(const RenderOptions& options) {
  // The range is inclusive: --from 100 --frames 200 ends at 100 + 200 - 1 = 299. The parser lets
  // only one of --frames and --to through, so testing frames first decides nothing between them.
  if (options.frames != 0) return options.from + options.frames - 1;
  return options.to != 0 ? options.to : kShowCycleLastFrame;
}

// The usage error of options that need no destination looked at, or "".
std::string OptionsRefusal(const RenderOptions& options) {
  // Returns the first error found, so the order of the checks decides which message a command line
  // with several mistakes gets.
  bool any = false;
  bool picture = false;
  for (const OutputKindRow& row : kOutputKindRows) {
    const std::optional<std::string>& name = options.Output(row.kind);
    if (!name) continue;
    if (name->empty()) return Translate("%1%: an empty name names no file", row.option);
    any = true;
    // A default scale of 0 in the table marks a kind that takes no scaling, so --raw and --rgb
    // alone do not count as pictures.
    picture = picture || row.defaultScale != 0;
  }
  if (!any) return Translate("choose at least one output: --raw, --rgb, --gif, --png or --video");
  for (const OutputKindRow& row : kOutputKindRows) {
    const std::optional<std::string>& name = options.Output(row.kind);
    // Name checks wait for a second pass, so an empty name in any row is reported before a wrong
    // extension in another.
    if (!name || row.nameRefusal == nullptr) continue;
    if (std::string refusal = row.nameRefusal(*name); !refusal.empty()) return refusal;
  }
  // These two kinds have a natural length, one show cycle, which LastFrame fills in when neither
  // limit is given.
  const bool cycle = options.Output(OutputKind::kGif) || options.Output(OutputKind::kVideo);
  if (options.frames == 0 && options.to == 0 && !cycle) {
    return Translate("--frames or --to is required, except with --gif or --video (one show cycle)");
  }
  const std::int64_t last = LastFrame(options);
  // --to is already held to kMaxFrames by its validator, so the message can speak of --from and
  // --frames.
  if (last > kMaxFrames) {
    return Translate("--from %1% and --frames %2% go past frame %3%, the last one rendered", options.from,
                     options.frames, kMaxFrames);
  }
  // A frame count of at least 1 always ends at or after --from, so this catches --to and the
  // default cycle: --from 300 --to 200, for example.
  if (options.from > last) {
    return Translate("--from %1% is after the last frame %2%", options.from, last);
  }
  if ((options.scaleGiven || options.aspectGiven) && !picture) {
    return Translate("--scale, --aspect and --no-aspect apply to --gif, --png and --video output only");
  }
  if (!options.at.empty() && options.startTime.empty()) {
    return Translate("--at needs --start-time: the rendered show's clock has no time of day of its own");
  }
  return "";
}

// An empty refusal means no error; both times may still be absent because their options were not
// given.
struct StartAndCue {
  std::optional<std::int64_t> startSeconds;  // --start-time
  std::optional<std::int64_t> numberAtNs;    // --at, after the start
  std::string refusal;
};

StartAndCue ResolveStart(const RenderOptions& options) {
  StartAndCue times;
  if (options.startTime.empty()) return times;
  // The parser's validator has already accepted this text, so the fallback value only keeps the
  // expression defined.
  times.startSeconds = LocalSeconds(ParseMoment(options.startTime).value_or(MomentText{}).at);
  if (!times.startSeconds) {
    times.refusal = MomentRefusalLine("--start-time", options.startTime, MomentRefusal::kSkipped);
  }
  return times;
}

// With --at, how long after the start the number is due.
void ResolveCue(const RenderOptions& options, StartAndCue& times) {
  // Without a start there is nothing to measure from. This also keeps a refusal left by
  // ResolveStart from being overwritten by a second one.
  if (options.at.empty() || !times.startSeconds) return;
  const WallTime start{*times.startSeconds, 0};
  // The moment is resolved against the show's start, not the real clock. A start of
  // 2026-12-31T23:59:00 with --at 00:00 gives the midnight one minute later, so numberAtNs becomes
  // 60,000,000,000.
  const ResolvedMoment at = ResolveMoment(options.at, start);
  if (!at.seconds) {
    times.refusal = MomentRefusalLine("--at", options.at, at.refusal);
    return;
  }
  times.numberAtNs = NanosecondsUntil(start, *at.seconds);
}

// Two outputs in one place would mix or lose one of them.
std::string SamePlaceRefusal(const OutputPlan& plan) {
  const std::vector<NamedOutput>& outputs = plan.outputs;
  for (std::size_t a = 0; a < outputs.size(); ++a) {
    // Starting at a + 1 compares each pair once and no output with itself; four outputs take 6
    // comparisons.
    for (std::size_t b = a + 1; b < outputs.size(); ++b) {
      if (outputs[a].destination.SamePlaceAs(outputs[b].destination)) {
        return Translate("%1% '%2%' and %3% '%4%' name the same destination", outputs[a].option,
                         outputs[a].destination.Path(), outputs[b].option, outputs[b].destination.Path());
      }
    }
  }
  if (!plan.pattern) return "";
  for (const NamedOutput& output : outputs) {
    // A pattern stands for many files, so it is tested over the whole frame range: frame-%04d.png
    // names frame-0005.png for frame 5, which --gif frame-0005.png would also claim.
    if (const auto frame = FrameReaching(*plan.pattern, plan.range.first, plan.range.last, output.destination)) {
      return Translate("--png '%1%' names '%2%' for frame %3%, the destination of %4% '%5%'", plan.pattern->Text(),
                       plan.pattern->Format(*frame), *frame, output.option, output.destination.Path());
    }
  }
  return "";
}

}  // namespace

// Exactly one part of the result is filled: the plan stays empty unless each check has passed, and
// callers test it before reading usageError.
PlannedOutputs PlanOutputs(const RenderOptions& options, const CalendarDate& today) {
  PlannedOutputs planned;
  planned.usageError = OptionsRefusal(options);
  if (!planned.usageError.empty()) return planned;

  OutputPlan plan;
  plan.range.first = options.from;
  plan.range.last = LastFrame(options);
  StartAndCue times = ResolveStart(options);
  // --year next must go by the rendered show's date, so the start is resolved before the year. If
  // the start was refused, today stands in, but that year is discarded with the plan below.
  plan.range.year = ChosenYear(options.year, times.startSeconds ? LocalDateAt(*times.startSeconds) : today);
  ResolveCue(options, times);
  if (!times.refusal.empty()) {
    planned.usageError = times.refusal;
    return planned;
  }
  plan.range.numberAtNs = times.numberAtNs;
  // A starting value that the PNG row replaces with its own. The other kinds carry their scale
  // inside their openers.
  plan.scale = ScaleOptions{options.scale, !options.noAspect};
  // --scale applies to every picture kind; without it each row uses its own default, so one
  // command can write a GIF at scale 1 and a video at kDefaultVideoScale.
  const auto scaleOf = [&](const OutputKindRow& row) {
    return ScaleOptions{options.scaleGiven ? options.scale : row.defaultScale, !options.noAspect};
  };
  for (const OutputKindRow& row : kOutputKindRows) {
    const std::optional<std::string>& name = options.Output(row.kind);
    if (!name) continue;
    // The missing opener marks the PNG row: its name is a pattern to parse, not a single
    // destination to look up.
    if (row.open == nullptr) {
      try {
        plan.pattern = FramePattern::Parse(*name);
      } catch (const FramePatternError& e) {
        planned.usageError = e.what();
        return planned;
      }
      plan.scale = scaleOf(row);
      continue;
    }
    Destination destination = Destination::Find(*name);
    if (row.onlyAFile != nullptr) destination = destination.WithFileRequired(Translate(row.onlyAFile));
    // The opener and scale are captured by value because the plan outlives this function, and
    // nothing is opened until RunPlan calls the lambda.
    plan.outputs.push_back({row.option, std::move(destination),
                            [open = row.open, scale = scaleOf(row)](const Destination& d) { return open(d, scale); }});
  }
  plan.video = options.Output(OutputKind::kVideo).has_value();
  // Runs after the loop because it needs every destination and the pattern together.
  planned.usageError = SamePlaceRefusal(plan);
  if (planned.usageError.empty()) planned.plan = std::move(plan);
  return planned;
}

// Refusals leave as exceptions, and the first one ends the check. It belongs before RunPlan, so
// that a bad destination costs no rendering time.
void CheckOutputs(const OutputPlan& plan) {
  for (const NamedOutput& output : plan.outputs) output.destination.Check();
  if (plan.pattern) {
    // A name only grows with its number: the last frame's is the widest, and
    // one too long for the file system is refused now, not at that frame.
    Destination::Find(plan.pattern->Format(plan.range.first)).Check();
    Destination::Find(plan.pattern->Format(plan.range.last)).Check();
  }
  // Called already at this point, so that trouble with the video module shows before any frame is
  // computed.
  if (plan.video) ProgramVideoModule();
}

namespace {

// A writer whose want of memory is told as its output's: "cannot write
// 'NAME': not enough memory", not the bare name of the exception.
class NamedWriter final : public FrameWriter {
 public:
  // Takes ownership of the wrapped writer and keeps its own copy of the path, so it does not
  // depend on the plan for its message.
  NamedWriter(std::string path, std::unique_ptr<FrameWriter> writer)
      : path_(std::move(path)), writer_(std::move(writer)) {}
  void WriteFrame(const std::uint8_t* frame, std::int64_t frameNumber) override {
    // Only a failed allocation is reworded; other exceptions pass through unchanged, with the
    // message they were thrown with.
    try {
      writer_->WriteFrame(frame, frameNumber);
    } catch (const std::bad_alloc&) {
      throw WriteOutOfMemory(path_);
    }
  }
  void Finish() override {
    // Finishing can allocate as well, so it gets the same treatment as writing a frame.
    try {
      writer_->Finish();
    } catch (const std::bad_alloc&) {
      throw WriteOutOfMemory(path_);
    }
  }

 private:
  std::string path_;
  std::unique_ptr<FrameWriter> writer_;
};

// Calls the opener inside the try block, so running out of memory while the writer is being built,
// before a NamedWriter exists to catch it, is also told under the output's name.
template <typename Open>
std::unique_ptr<FrameWriter> OpenNamed(const std::string& path, Open open) {
  try {
    return std::make_unique<NamedWriter>(path, open());
  } catch (const std::bad_alloc&) {
    throw WriteOutOfMemory(path);
  }
}

}  // namespace

void RunPlan(const OutputPlan& plan, const std::function<void(std::int64_t done, std::int64_t total)>& progress) {
  std::vector<std::unique_ptr<FrameWriter>> writers;
  // One more than the listed outputs, for the PNG writer, which is not among them.
  writers.reserve(plan.outputs.size() + 1);
  for (const NamedOutput& output : plan.outputs) {
    writers.push_back(OpenNamed(output.destination.Path(), [&] { return output.open(output.destination); }));
  }
  if (plan.pattern) {
    // Each file's own name is told by the files themselves; this one is for what comes before.
    writers.push_back(OpenNamed(plan.pattern->Text(), [&] {
      // Both ends of the range count: frames 100 to 299 make 299 - 100 + 1 = 200 files.
      return std::make_unique<PngExport>(*plan.pattern, plan.scale, ShowColourTable(),
                                         plan.range.last - plan.range.first + 1);
    }));
  }
  // RenderFrames takes plain pointers and owns nothing. The writers vector keeps the objects alive
  // until it returns, and destroys those already opened if a later opening or the rendering
  // throws.
  std::vector<FrameWriter*> targets;
  targets.reserve(writers.size());
  for (auto& w : writers) targets.push_back(w.get());
  RenderFrames(plan.range, targets, progress);
}

}  // namespace newyear
