// cursor-shown: prints "shown" when the mouse cursor as it now appears (where
// the pointer is) has any visible pixel, and "hidden" when it has none.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cursor-shown: cannot open the display\n");
    return 1;
  }
  int event = 0;
  int error = 0;
  if (XFixesQueryExtension(display, &event, &error) == 0) {
    std::fprintf(stderr, "cursor-shown: the X server has no XFIXES\n");
    return 1;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) {
    std::fprintf(stderr, "cursor-shown: no cursor image\n");
    return 1;
  }
  bool shown = false;
  const unsigned long pixels = static_cast<unsigned long>(image->width) * image->height;
  for (unsigned long k = 0; k < pixels; ++k) {
    if ((image->pixels[k] >> 24) != 0) shown = true;  // ARGB: any alpha
  }
  std::printf("%s\n", shown ? "shown" : "hidden");
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
