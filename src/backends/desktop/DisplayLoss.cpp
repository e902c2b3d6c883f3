#include "backends/desktop/DisplayLoss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <utility>

#include "backends/desktop/HeldMessages.h"
#include "cli/ConsoleText.h"
#include "cli/Translate.h"

namespace newyear {

namespace {

const char* programName = "newyear-show";

[[noreturn]] void EndWith(std::string message) {
  // While the window opens, a limit may be the real cause, and the libraries
  // may have said more.
  PrintErrorLine(programName, WindowFailure(std::move(message)));
  _exit(kExitDisplayLost);  // nothing more may talk to the server
}

std::string DisplayName(Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  return name != nullptr ? name : "";
}

int OnLostConnection(Display* display) {
  EndWith(Translate("lost the connection to the display DISPLAY=%1%", DisplayName(display)));
}

int OnRefusedRequest(Display* display, XErrorEvent* error) {
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  EndWith(Translate("the display DISPLAY=%1% refused a request (%2%, request %3%.%4%)", DisplayName(display), text,
                    static_cast<int>(error->request_code), static_cast<int>(error->minor_code)));
}

}  // namespace

void EndOnLostDisplay(const char* program) {
  programName = program;
  // With the signal ignored, such a write fails with EPIPE, and Xlib can go on to call
  // OnLostConnection.
  std::signal(SIGPIPE, SIG_IGN);
  XSetIOErrorHandler(OnLostConnection);
  XSetErrorHandler(OnRefusedRequest);
}

}  // namespace newyear
