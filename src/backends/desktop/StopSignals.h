// SIGINT and SIGTERM as requests to end the show after the current frame.
// The first one is noted; the handler then steps aside, so a second one ends
// the process at once the usual way. A signal that was ignored when the
// program started is left ignored.
#pragma once

namespace newyear {

void InstallStopSignalHandlers();

// The first stop signal received, or 0.
int StopSignalReceived();

}  // namespace newyear
