// Whether OpenGL here could be drawn by a GPU, found without creating a GL
// context: a context on Mesa's software rasteriser costs a large address
// space and threads, and it is where a memory limit or a display that goes
// away made the program crash. Only where this says yes is an OpenGL
// renderer tried (and then kept only if its GL_RENDERER names no software
// rasteriser).
#pragma once

#include <string>
#include <string_view>

namespace newyear {

struct GpuSigns {
  bool softwareForced = false;   // LIBGL_ALWAYS_SOFTWARE, or GALLIUM_DRIVER naming a CPU driver
  bool deviceNode = false;       // /dev/dri/card*, /dev/dri/renderD* or /dev/nvidia*, open to us
  bool x11 = false;              // the display is an X server
  bool directRendering = false;  // it offers DRI3, DRI2 or NVIDIA's GLX (meaningful when x11)
};

// The decision from the signs: a device node to draw with, and on X11 a
// server that lets clients render directly.
bool GpuMayDraw(const GpuSigns& signs);

// True for the names (GL_RENDERER strings) of OpenGL implementations that
// draw on the CPU: a renderer there costs several milliseconds of CPU a
// frame, where the window surface costs a fraction of that.
bool IsSoftwareRasterizer(std::string_view glRenderer);

// The signs as they are here; `x11Display` is the X display's name when the
// video driver is x11, else "".
GpuSigns LookForGpu(const std::string& x11Display);

}  // namespace newyear
