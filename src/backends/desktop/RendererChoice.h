// How the window's picture reaches the screen.
//
// A renderer on a real GPU scales for free and offers true vertical sync.
// Where OpenGL is only a software rasteriser (Mesa's llvmpipe under Xvfb or
// on machines without a GPU driver) the renderer costs several milliseconds
// of CPU per frame; there the window surface, scaled by our own code and sent
// as a shared-memory image, costs a fraction of that.
#pragma once

#include <string_view>

namespace newyear {

enum class Presentation {
  kRenderer,       // SDL_Renderer with vertical sync
  kWindowSurface,  // own nearest-neighbour scale into the window surface
};

// True for the names (GL_RENDERER strings) of OpenGL implementations that
// draw on the CPU.
bool IsSoftwareRasterizer(std::string_view glRenderer);

}  // namespace newyear
