// newyear-render: the show without a window, frame for frame, into files.
#include <exception>
#include <iostream>
#include <new>

#include "backends/headless/RenderOptions.h"
#include "cli/ConsoleText.h"
#include "cli/Moment.h"
#include "cli/OutputFile.h"
#include "cli/ProgressBar.h"
#include "cli/StandardStreams.h"
#include "cli/Translate.h"

namespace {

constexpr int kExitFailure = 1;

int Failure(const std::string& message) {
  newyear::PrintErrorLine(newyear::kRenderProgram, message);
  return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) try {
  newyear::OpenStandardDescriptors();
  newyear::StartTranslations();  // after the standard descriptors: a catalogue must not take their numbers
  newyear::CheckStandardOutputAtExit(newyear::kRenderProgram);
  newyear::RemoveTemporaryFilesOnSignals();

  const newyear::RenderCommandLine parsed = newyear::ParseRenderCommandLine(argc, argv);
  if (!parsed.outcome.run) {
    if (!parsed.outcome.error.empty()) newyear::WriteStandardError(parsed.outcome.error + "\n");
    std::cout << parsed.outcome.output;  // checked when standard output is closed at exit
    return parsed.outcome.status;
  }
  const newyear::PlannedOutputs planned = newyear::PlanOutputs(parsed.options, newyear::LocalToday());
  if (!planned.plan) {
    newyear::WriteStandardError(newyear::UsageLine(newyear::kRenderProgram, planned.usageError) + "\n");
    return newyear::kExitUsage;
  }
  // Every refusal before the first frame.
  try {
    newyear::CheckOutputs(*planned.plan);
  } catch (const newyear::OutputError& e) {
    return Failure(e.what());
  }

  newyear::ProgressBar progress(stderr, newyear::ProgressBar::StderrIsTerminal());
  try {
    newyear::RunPlan(*planned.plan, [&](std::int64_t done, std::int64_t total) { progress.Update(done, total); });
    progress.End();
  } catch (const std::bad_alloc&) {
    // Not in an output's own work: the show's, or the progress bar's.
    progress.End();
    return Failure(newyear::NotEnoughMemory());
  } catch (const std::exception& e) {
    progress.End();
    return Failure(e.what());
  }
  return 0;
} catch (const std::bad_alloc&) {
  return Failure(newyear::NotEnoughMemory());
} catch (const std::exception& e) {
  // Only a fault in the option table gets here.
  return Failure(e.what());
}
