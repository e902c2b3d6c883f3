#include "backends/desktop/DisplayLoss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "backends/desktop/HeldMessages.h"
#include "cli/ConsoleText.h"

namespace newyear {

namespace {

const char* programName = "newyear-show";

[[noreturn]] void EndWith(const std::string& message) {
  const std::string line = std::string(programName) + ": " + EscapeControls(message) + "\n";
  const ssize_t ignored = write(RealStandardError(), line.data(), line.size());
  static_cast<void>(ignored);
  _exit(kExitDisplayLost);  // nothing more may talk to the server
}

std::string DisplayName(Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  return name != nullptr ? name : "";
}

int OnLostConnection(Display* display) { EndWith("lost the connection to the display DISPLAY=" + DisplayName(display)); }

int OnRefusedRequest(Display* display, XErrorEvent* error) {
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  EndWith("the display DISPLAY=" + DisplayName(display) + " refused a request (" + text + ", request " +
          std::to_string(error->request_code) + "." + std::to_string(error->minor_code) + ")");
}

}  // namespace

void EndOnLostDisplay(const char* program) {
  programName = program;
  std::signal(SIGPIPE, SIG_IGN);
  XSetIOErrorHandler(OnLostConnection);
  XSetErrorHandler(OnRefusedRequest);
}

}  // namespace newyear
