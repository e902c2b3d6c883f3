// When an OpenGL renderer is tried: only with a device node to draw with,
// software rendering not forced, and on X11 a server that lets clients
// render directly; and when it is kept: its GL_RENDERER names no software
// rasteriser.
#include <gtest/gtest.h>

#include "backends/desktop/GpuProbe.h"

namespace newyear {
namespace {

TEST(GpuMayDraw, EveryCombinationOfTheSigns) {
  struct Case {
    bool softwareForced;
    bool deviceNode;
    bool x11;
    bool directRendering;
    bool mayDraw;
  };
  // clang-format off
  const Case cases[] = {
      // forced, node,  X11,   direct, may draw
      {false, false, false, false, false},
      {true, false, false, false, false},
      {false, true, false, false, true},
      {true, true, false, false, false},
      {false, false, true, false, false},
      {true, false, true, false, false},
      {false, true, true, false, false},
      {true, true, true, false, false},
      {false, false, false, true, false},
      {true, false, false, true, false},
      {false, true, false, true, true},
      {true, true, false, true, false},
      {false, false, true, true, false},
      {true, false, true, true, false},
      {false, true, true, true, true},
      {true, true, true, true, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    const GpuSigns signs{c.softwareForced, c.deviceNode, c.x11, c.directRendering};
    EXPECT_EQ(GpuMayDraw(signs), c.mayDraw)
        << "software forced " << c.softwareForced << ", device node " << c.deviceNode << ", X11 " << c.x11
        << ", direct rendering " << c.directRendering;
  }
}

TEST(SdlRendererChoice, SoftwareRasterizersAreRecognised) {
  struct Case {
    const char* name;
    bool software;
  };
  // clang-format off
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"LLVMPIPE (LLVM 11.0.1, 128 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa X11 swrast", true},
      {"SWR (LLVM 11.0.1, 256 bits)", true},
      {"GDI Generic", true},
      {"", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"AMD Radeon RX 6700 XT (navi22, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"Mali-G52 (Panfrost)", false},
      {"virgl", false},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(IsSoftwareRasterizer(c.name), c.software) << '"' << c.name << '"';
}

}  // namespace
}  // namespace newyear
