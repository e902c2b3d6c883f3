// foreign-window WIDTH HEIGHT: opens a plain X window of that size at the
// screen's corner, as a screensaver daemon does for its hack, prints its id
// (0x hex) and keeps it until the process ends, when the X server destroys it.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: foreign-window WIDTH HEIGHT\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "foreign-window: cannot open the display\n");
    return 1;
  }
  const auto width = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  const auto height = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  // Grey, so that a show that never draws is seen.
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0x808080);
  XMapWindow(display, window);
  XSync(display, False);
  std::printf("0x%lx\n", window);
  std::fflush(stdout);
  for (;;) pause();
}
