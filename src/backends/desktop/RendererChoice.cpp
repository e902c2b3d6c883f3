#include "backends/desktop/RendererChoice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace newyear {

bool IsSoftwareRasterizer(std::string_view glRenderer) {
  std::string lower(glRenderer);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Mesa: "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer",
  // "swrast"; Microsoft's "GDI Generic"; an empty name tells nothing good either.
  constexpr std::array<std::string_view, 6> kSoftware = {"llvmpipe", "softpipe", "software rasterizer",
                                                         "swrast",   "swr",      "gdi generic"};
  if (lower.empty()) return true;
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

}  // namespace newyear
