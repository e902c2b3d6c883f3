// The programs' names, which start each of their messages.
#pragma once

namespace newyear {

inline constexpr const char* kRenderProgram = "newyear-render";
inline constexpr const char* kShowProgram = "newyear-show";

}  // namespace newyear
