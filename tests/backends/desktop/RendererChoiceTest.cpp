// Telling OpenGL on the CPU from OpenGL on a GPU by the GL_RENDERER name.
#include <gtest/gtest.h>

#include "backends/desktop/RendererChoice.h"

namespace newyear {
namespace {

// A driver name counts as software when it contains a known rasterizer's name in either letter
// case. The word LLVM alone must not decide it: the Radeon string carries "LLVM 15.0.6" and is
// still a GPU. An empty name is treated as software, so an unknown renderer falls on the cautious
// side.
TEST(SdlRendererChoice, SoftwareRasterizersAreRecognised) {
  struct Case {
    const char* name;
    bool software;
  };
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
  for (const Case& c : cases) EXPECT_EQ(IsSoftwareRasterizer(c.name), c.software) << '"' << c.name << '"';
}

}  // namespace
}  // namespace newyear
