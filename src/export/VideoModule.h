// Finding and loading the video module (newyear-video.so), whose interface
// is export/VideoInterface.h.
#pragma once

#include <string>
#include <vector>

#include "export/VideoInterface.h"

namespace newyear {

// Where this program looks for the module, in order, decided from its own
// file (/proc/self/exe), never from the current folder or the environment:
// the installed place relative to the program (its libdir's newyear-show/),
// then beside the program (the build tree).
std::vector<std::string> VideoModulePlaces();

// The module from the first of VideoModulePlaces that exists, loaded once.
// Throws OutputError naming the module when it is missing or cannot be loaded.
const VideoModule& ProgramVideoModule();

// The module at `path` (tests and benchmarks, which do not live beside it).
// Throws OutputError.
const VideoModule& LoadVideoModule(const std::string& path);

}  // namespace newyear
