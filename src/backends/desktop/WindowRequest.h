// Where newyear-show draws: its own window (optionally fullscreen), or a
// window it is given, as a screensaver hack is.
#pragma once

#include <cstdint>
#include <optional>

#include "backends/desktop/WindowGeometry.h"

namespace newyear {

enum class WindowKind {
  kOwnWindow,      // a new top-level window
  kRootWindow,     // the screen's root window
  kForeignWindow,  // an existing window named by its X11 id
};

struct WindowRequest {
  WindowKind kind = WindowKind::kOwnWindow;
  bool fullscreen = false;                                // own window only
  std::uint32_t foreignWindow = 0;                        // kForeignWindow only
  std::optional<int> display = std::nullopt;              // own window only: SDL's display index
  std::optional<WindowGeometry> geometry = std::nullopt;  // own window only
  friend bool operator==(const WindowRequest&, const WindowRequest&) = default;
};

}  // namespace newyear
