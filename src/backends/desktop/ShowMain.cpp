// newyear-show: the show in a desktop window until a key is pressed; or, as a
// screensaver, in a window it is given until it is told to stop.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "backends/desktop/SdlPlatform.h"
#include "backends/desktop/ShowOptions.h"
#include "backends/desktop/StopSignals.h"
#include "core/show/Program.h"
#include "core/writing/Year.h"
#include "cli/ConsoleText.h"
#include "cli/StandardStreams.h"
#include "cli/Translate.h"

namespace {

constexpr const char* kProgram = "newyear-show";
constexpr int kExitNoDisplay = 1;
constexpr int kExitSignalBase = 128;  // the shell's convention: 128 + signal number

// The help or the version. Whether it could be written is checked when
// standard output is closed at exit (CheckStandardOutputAtExit).
int PrintAndEnd(const std::string& text) {
  std::cout << text;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  newyear::OpenStandardDescriptors();
  newyear::StartTranslations();  // after the standard descriptors: a catalogue must not take their numbers
  newyear::CheckStandardOutputAtExit(kProgram);
  const newyear::CommandLine line = newyear::ParseCommandLine(argc, argv);
  if (!line.run) {
    if (!line.error.empty()) newyear::WriteStandardError(line.error + "\n");
    return line.status != 0 ? line.status : PrintAndEnd(line.output);
  }
  const newyear::WindowChoice choice = newyear::ChooseWindow(line.options, std::getenv("XSCREENSAVER_WINDOW"));
  if (!choice.request) {
    newyear::PrintErrorLine(kProgram, choice.error);
    return kExitNoDisplay;
  }
  const std::int32_t year =
      line.options.year.empty() ? newyear::kDefinedYear : *newyear::ParseYear(line.options.year);

  newyear::InstallStopSignalHandlers();
  newyear::SdlPlatform platform(*choice.request);
  static newyear::Scene scene;  // not on the heap: the frame block is the show's one allocation
  int status = 0;
  try {
    status = newyear::RunProgram(scene, platform, year);
  } catch (const newyear::DisplayUnavailable& e) {
    newyear::PrintErrorLine(kProgram, e.what());
    return kExitNoDisplay;
  }
  if (status == newyear::kExitOk && platform.StopSignal() != 0) status = kExitSignalBase + platform.StopSignal();
  return status;
}
