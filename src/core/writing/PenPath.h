// The numeral 2 followed by the fourth writer: two arcs and two straight runs.
#pragma once

#include "core/scene/Scene.h"

namespace newyear {

void BuildPenPath(Scene& scene);

}  // namespace newyear
