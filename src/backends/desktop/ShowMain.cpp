// newyear-show: the show in a desktop window until a key is pressed.
// No arguments, no settings.
#include <exception>

#include "backends/desktop/SdlPlatform.h"
#include "backends/desktop/StopSignals.h"
#include "core/show/Program.h"
#include "export/ConsoleText.h"
#include "export/StandardStreams.h"

namespace {

constexpr int kExitNoDisplay = 1;
constexpr int kExitSignalBase = 128;  // the shell's convention: 128 + signal number

}  // namespace

int main() {
  newyear::OpenStandardDescriptors();
  newyear::CheckStandardOutputAtExit("newyear-show");
  newyear::InstallStopSignalHandlers();
  newyear::SdlPlatform platform;
  static newyear::Scene scene;  // not on the heap: the frame block is the show's one allocation
  int status = 0;
  try {
    status = newyear::RunProgram(scene, platform);
  } catch (const newyear::DisplayUnavailable& e) {
    newyear::PrintErrorLine("newyear-show", e.what());
    return kExitNoDisplay;
  }
  if (status == newyear::kExitOk && platform.StopSignal() != 0) status = kExitSignalBase + platform.StopSignal();
  return status;
}
