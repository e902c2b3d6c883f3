/*
 * Gathers signs of a usable GPU from the environment, the device folders and the X server, and
 * keeps the verdict apart from the looking. LookForGpu fills a GpuSigns, and GpuMayDraw decides
 * from those values alone, without touching the system. The check of renderer names stands by
 * itself, since a GL_RENDERER string can be had only once a context exists.
 */
#include "backends/desktop/GpuProbe.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace newyear {

namespace {

// The values are compared exactly: unset, empty, "0" and "false" leave the GPU allowed, while "no"
// or "FALSE" forces software.
bool SoftwareForced() {
  const char* always = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (always != nullptr && always[0] != '\0' && std::strcmp(always, "0") != 0 && std::strcmp(always, "false") != 0) {
    return true;
  }
  const char* gallium = std::getenv("GALLIUM_DRIVER");
  if (gallium == nullptr) return false;
  const std::string_view driver = gallium;
  return driver == "llvmpipe" || driver == "softpipe" || driver == "swr";
}

bool OpenToUs(const std::string& path) { return access(path.c_str(), R_OK | W_OK) == 0; }

bool DeviceNode() {
  struct Folder {
    const char* path;
    std::array<const char*, 2> prefixes;
  };
  // /dev has a single prefix, given twice to fill the array of two.
  const Folder folders[] = {{"/dev/dri", {"card", "renderD"}}, {"/dev", {"nvidia", "nvidia"}}};
  for (const Folder& folder : folders) {
    DIR* dir = opendir(folder.path);
    if (dir == nullptr) continue;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      for (const char* prefix : folder.prefixes) {
        // Something must follow the prefix, so "card0" can match but a bare "card" cannot.
        if (name.substr(0, std::strlen(prefix)) == prefix && name.size() > std::strlen(prefix) &&
            OpenToUs(std::string(folder.path) + "/" + entry->d_name)) {
          found = true;
        }
      }
      if (found) break;
    }
    closedir(dir);
    if (found) return true;
  }
  return false;
}

// Uses a connection of its own, closed before returning. One of the three extensions is enough; a
// server that cannot be reached counts as offering none.
bool DirectRendering(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  int opcode = 0;
  int event = 0;
  int error = 0;
  bool direct = false;
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    if (XQueryExtension(x, extension, &opcode, &event, &error) != 0) direct = true;
  }
  XCloseDisplay(x);
  return direct;
}

}  // namespace

bool GpuMayDraw(const GpuSigns& signs) {
  if (signs.softwareForced || !signs.deviceNode) return false;
  // Off X11 directRendering was never asked for, so its false must not count against the GPU.
  return !signs.x11 || signs.directRendering;
}

bool IsSoftwareRasterizer(std::string_view glRenderer) {
  std::string lower(glRenderer);
  // The unsigned char matters: tolower is undefined for a negative char other than EOF.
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

GpuSigns LookForGpu(const std::string& x11Display) {
  GpuSigns signs;
  signs.softwareForced = SoftwareForced();
  signs.deviceNode = DeviceNode();
  signs.x11 = !x11Display.empty();
  // The server is asked only when the answer could still matter.
  if (signs.x11 && signs.deviceNode && !signs.softwareForced) signs.directRendering = DirectRendering(x11Display);
  return signs;
}

}  // namespace newyear
