/*
 * Decodes the built-in PNG to RGBA with libpng's simplified interface and hands it to SDL as the
 * window's icon; a failure on the way simply returns and leaves the window as it was.
 */
#include "backends/desktop/WindowIcon.h"

#include <png.h>

#include <cstddef>
#include <vector>

namespace newyear {

// The PNG file's bytes, generated from data/icons at build time.
extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPngBytes;

void SetShowWindowIcon(SDL_Window* window) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, kWindowIconPng, kWindowIconPngBytes) == 0) return;
  // Bytes in the order R, G, B, A, which SDL_PIXELFORMAT_RGBA32 also means on either endianness.
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return;
  // The surface borrows this buffer without copying it, so `pixels` must outlive `icon`.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), static_cast<int>(image.width),
                                                         static_cast<int>(image.height), 32,
                                                         static_cast<int>(PNG_IMAGE_ROW_STRIDE(image)),
                                                         SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);  // copied into the window's properties
  SDL_FreeSurface(icon);
}

}  // namespace newyear
