// newyear-show: the show in a desktop window until a key is pressed.
// No arguments, no settings.
#include <exception>
#include <iostream>

#include "backends/desktop/SdlPlatform.h"
#include "backends/desktop/StopSignals.h"
#include "core/show/Program.h"

namespace {

constexpr int kExitNoDisplay = 1;
constexpr int kExitSignalBase = 128;  // the shell's convention: 128 + signal number

}  // namespace

int main() {
  newyear::InstallStopSignalHandlers();
  newyear::SdlPlatform platform;
  static newyear::Scene scene;  // not on the heap: the frame block is the show's one allocation
  int status = 0;
  try {
    status = newyear::RunProgram(scene, platform);
  } catch (const newyear::DisplayUnavailable& e) {
    std::cerr << "newyear-show: " << e.what() << "\n";
    return kExitNoDisplay;
  }
  if (status == newyear::kExitOk && platform.StopSignal() != 0) status = kExitSignalBase + platform.StopSignal();
  return status;
}
