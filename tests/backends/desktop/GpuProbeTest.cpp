// When an OpenGL renderer is tried: only with a device node to draw with,
// software rendering not forced, and on X11 a server that lets clients
// render directly.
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
  for (const Case& c : cases) {
    const GpuSigns signs{c.softwareForced, c.deviceNode, c.x11, c.directRendering};
    EXPECT_EQ(GpuMayDraw(signs), c.mayDraw) << "software forced " << c.softwareForced << ", device node "
                                            << c.deviceNode << ", X11 " << c.x11 << ", direct rendering "
                                            << c.directRendering;
  }
}

}  // namespace
}  // namespace newyear
