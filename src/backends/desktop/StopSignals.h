// SIGINT and SIGTERM as requests to end the show after the current frame.
// The first one is noted; the handler then steps aside, so a second one ends
// the process at once the usual way. A signal that was ignored when the
// program started is left ignored.
//
// Which unit of the window program owns which signal:
//   SIGINT, SIGTERM      here (SDL is told to install no handlers);
//   SIGPIPE              ignored (X11Desktop): a write to a display that has
//                        gone is its I/O error, reported as such;
//   kFaultSignals        FaultLine, only while the window opens: one line
//                        and status 1 after what the library said;
//   every other signal   its default.
#pragma once

namespace newyear {

void InstallStopSignalHandlers();

// The first stop signal received, or 0.
int StopSignalReceived();

}  // namespace newyear
