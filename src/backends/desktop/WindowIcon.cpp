/*
 * Decodes the built-in PNG icons to RGBA and puts them on the window in two ways. SDL receives one
 * size through its own call, and on X11 the whole set is then written to the window property
 * directly. The decoded pixels live in one local vector that both steps read, so nothing is kept
 * after the call.
 */
#include "backends/desktop/WindowIcon.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <png.h>

#include <array>
#include <cstddef>
#include <vector>

namespace newyear {

// The PNG files' bytes, generated from data/icons at build time.
extern const unsigned char kWindowIconPng16[];
extern const std::size_t kWindowIconPng16Bytes;
extern const unsigned char kWindowIconPng22[];
extern const std::size_t kWindowIconPng22Bytes;
extern const unsigned char kWindowIconPng24[];
extern const std::size_t kWindowIconPng24Bytes;
extern const unsigned char kWindowIconPng32[];
extern const std::size_t kWindowIconPng32Bytes;
extern const unsigned char kWindowIconPng48[];
extern const std::size_t kWindowIconPng48Bytes;
extern const unsigned char kWindowIconPng64[];
extern const std::size_t kWindowIconPng64Bytes;
extern const unsigned char kWindowIconPng96[];
extern const std::size_t kWindowIconPng96Bytes;
extern const unsigned char kWindowIconPng128[];
extern const std::size_t kWindowIconPng128Bytes;
extern const unsigned char kWindowIconPng256[];
extern const std::size_t kWindowIconPng256Bytes;

namespace {

// The size is held by address because its value is defined in another translation unit and cannot
// be read at compile time here.
struct IconFile {
  const unsigned char* bytes;
  const std::size_t* count;
};

// The order matters: kSdlIcon picks an entry by position, so a size added before the 64-pixel one
// shifts it.
const std::array<IconFile, 9> kIconFiles{{{kWindowIconPng16, &kWindowIconPng16Bytes},
                                          {kWindowIconPng22, &kWindowIconPng22Bytes},
                                          {kWindowIconPng24, &kWindowIconPng24Bytes},
                                          {kWindowIconPng32, &kWindowIconPng32Bytes},
                                          {kWindowIconPng48, &kWindowIconPng48Bytes},
                                          {kWindowIconPng64, &kWindowIconPng64Bytes},
                                          {kWindowIconPng96, &kWindowIconPng96Bytes},
                                          {kWindowIconPng128, &kWindowIconPng128Bytes},
                                          {kWindowIconPng256, &kWindowIconPng256Bytes}}};
constexpr std::size_t kSdlIcon = 5;  // 64 pixels, for drivers other than X11

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};

// Reads in libpng's two steps: the first fills in width and height, then the format is set to
// RGBA, which fixes the buffer size, 64 x 64 x 4 = 16384 bytes for the 64-pixel icon. On false the
// icon may be half filled, and the caller drops it.
bool Decode(const IconFile& file, Icon& icon) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.bytes, *file.count) == 0) return false;
  image.format = PNG_FORMAT_RGBA;
  icon.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr) == 0) return false;
  icon.width = static_cast<int>(image.width);
  icon.height = static_cast<int>(image.height);
  return true;
}

// SDL 2.26 gives X11 windows a single size; _NET_WM_ICON holds them all, each
// as width, height and ARGB pixels, in the 32-bit format that Xlib passes as longs.
void SetX11Icons(SDL_Window* window, const std::vector<Icon>& icons) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  std::vector<unsigned long> data;
  for (const Icon& icon : icons) {
    data.push_back(static_cast<unsigned long>(icon.width));
    data.push_back(static_cast<unsigned long>(icon.height));
    for (std::size_t k = 0; k + 3 < icon.rgba.size(); k += 4) {
      const unsigned long r = icon.rgba[k];
      const unsigned long g = icon.rgba[k + 1];
      const unsigned long b = icon.rgba[k + 2];
      const unsigned long a = icon.rgba[k + 3];
      // Opaque red, bytes 255, 0, 0, 255, becomes 0xFFFF0000.
      data.push_back(a << 24 | r << 16 | g << 8 | b);
    }
  }
  Display* display = info.info.x11.display;
  const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
  // The length counts 32-bit items, not bytes: a 16-pixel icon adds 2 + 256 = 258 of them.
  XChangeProperty(display, info.info.x11.window, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  XFlush(display);
}

}  // namespace

void SetShowWindowIcon(SDL_Window* window) {
  std::vector<Icon> icons;
  for (const IconFile& file : kIconFiles) {
    Icon icon;
    if (Decode(file, icon)) icons.push_back(std::move(icon));
  }
  // All or nothing: one failed decode would shift the positions that kSdlIcon relies on, so the
  // window then keeps the icon it had.
  if (icons.size() != kIconFiles.size()) return;
  Icon& sdlIcon = icons[kSdlIcon];
  // The surface borrows the vector's pixels, so icons must outlive it. RGBA32 names the byte order
  // in memory, which matches Decode's output on either endianness.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(sdlIcon.rgba.data(), sdlIcon.width, sdlIcon.height, 32,
                                                            sdlIcon.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface != nullptr) {
    SDL_SetWindowIcon(window, surface);  // copied into the window's properties
    SDL_FreeSurface(surface);
  }
  SetX11Icons(window, icons);  // after SDL's, which it replaces
}

}  // namespace newyear
