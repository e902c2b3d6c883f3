// newyear-show: the show in a desktop window until a key is pressed; or, as a
// screensaver, in a window it is given until it is told to stop.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "backends/desktop/SdlPlatform.h"
#include "backends/desktop/ShowOptions.h"
#include "backends/desktop/StopSignals.h"
#include "core/show/NumberTiming.h"
#include "core/show/Program.h"
#include "core/writing/Year.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleText.h"
#include "cli/Moment.h"
#include "cli/ProgramNames.h"
#include "cli/StandardStreams.h"
#include "cli/Translate.h"
#include "text/LocalClock.h"
#include "cli/YearOption.h"

namespace {

using newyear::kShowProgram;
constexpr int kExitNoWindow = 1;      // no window could be opened, nor memory had for one
constexpr int kExitSignalBase = 128;  // the shell's convention: 128 + signal number

// The help or the version. Whether it could be written is checked when
// standard output is closed at exit (CheckStandardOutputAtExit).
int PrintAndEnd(const std::string& text) {
  std::cout << text;
  return 0;
}

// The program, but for a want of memory.
int ShowProgram(int argc, char** argv) {
  newyear::OpenStandardDescriptors();
  // Until the window is open, a fault is told in one line (the platform keeps
  // it from its start on): under a tight memory limit the stack may fail to
  // grow anywhere on the way, the translations' start among them.
  auto openingFaults = std::make_unique<newyear::FaultLine>(
      kShowProgram, newyear::ForTranslation("cannot open the window: a library gave up (%1%)"));
  newyear::StartTranslations();  // after the standard descriptors: a catalogue must not take their numbers
  openingFaults->Retranslate();
  newyear::CheckStandardOutputAtExit(kShowProgram);
  const newyear::CommandLine line = newyear::ParseCommandLine(argc, argv);
  if (const newyear::ParseOutcome& outcome = line.outcome; !outcome.run) {
    if (!outcome.error.empty()) newyear::WriteStandardError(outcome.error + "\n");
    return outcome.status != 0 ? outcome.status : PrintAndEnd(outcome.output);
  }
  const newyear::WindowChoice choice = newyear::ChooseWindow(line.options, std::getenv("XSCREENSAVER_WINDOW"));
  if (!choice.request) {
    newyear::PrintErrorLine(kShowProgram, choice.error);
    return kExitNoWindow;
  }
  const std::int32_t year = newyear::ChosenYear(line.options.year, newyear::LocalToday());
  std::optional<std::int64_t> numberAt;
  if (!line.options.at.empty()) {
    const newyear::ResolvedMoment at = newyear::ResolveMoment(line.options.at, newyear::WallClockNow());
    if (!at.seconds) {
      newyear::WriteStandardError(
          newyear::UsageLine(kShowProgram, newyear::MomentRefusalLine("--at", line.options.at, at.refusal)) + "\n");
      return newyear::kExitUsage;
    }
    numberAt = at.seconds;
  }

  newyear::InstallStopSignalHandlers();
  newyear::SdlPlatform platform(*choice.request);
  platform.KeepFaultLineUntilOpen(std::move(openingFaults));
  static newyear::Scene scene;  // not on the heap: the frame block is the show's one allocation
  newyear::ShowRun run;
  run.cycles = line.options.cycles;
  // Asked again before every frame until the cycle begins: the wall clock
  // rules (set by NTP, or after a suspend), not the tick count alone.
  if (numberAt) {
    run.restartTick =
        newyear::NumberCue(year, [&platform, seconds = *numberAt] { return platform.NanosecondsToWallTime(seconds); });
  }
  int status = 0;
  try {
    status = newyear::RunProgram(scene, platform, year, run);
  } catch (const newyear::DisplayUnavailable& e) {
    newyear::PrintErrorLine(kShowProgram, e.what());
    return kExitNoWindow;
  } catch (const newyear::WindowRequestRefused& e) {
    newyear::WriteStandardError(newyear::UsageLine(kShowProgram, e.what()) + "\n");
    return newyear::kExitUsage;
  }
  if (status == newyear::kExitOk && platform.StopSignal() != 0) status = kExitSignalBase + platform.StopSignal();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return ShowProgram(argc, argv);
  } catch (const std::bad_alloc&) {
    newyear::PrintErrorLine(kShowProgram, newyear::NotEnoughMemory());
    return kExitNoWindow;
  }
}
