/*
 * Finds the shared library that encodes videos and hands out a reference to its VideoModule table.
 * ProgramVideoModule takes the first existing place among those derived from the program's own
 * folder, while LoadVideoModule takes a path as given. Both end in Load, which checks that the
 * library matches this build and remembers it by path under a mutex, so later calls return the
 * same table.
 */
#include "export/VideoModule.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "cli/OutputFile.h"
#include "cli/Translate.h"

#ifndef NEWYEAR_VIDEO_MODULE_DIR
#error "NEWYEAR_VIDEO_MODULE_DIR: the module's installed folder relative to the program's, from CMake"
#endif

namespace newyear {

namespace {

std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw OutputError(Translate("cannot find the video module: /proc/self/exe: %1%", error.message()));
  return program.parent_path().string();
}

// dlerror's text already names the file; only its last part is kept.
std::string LoadError(const std::string& path) {
  const char* error = dlerror();
  std::string text = error ? error : Translate("unknown error");
  const std::string prefix = path + ": ";
  if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
  return text;
}

const VideoModule& Load(const std::string& path) {
  // Loaded once and kept: encoders made by it may live until the program ends.
  static std::mutex mutex;
  static std::map<std::string, const VideoModule*> loaded;
  const std::scoped_lock lock(mutex);
  if (const auto found = loaded.find(path); found != loaded.end()) return *found->second;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // Read once and kept, because dlerror clears its message when it is called.
    const std::string why = LoadError(path);
    // The loader says only that it could not map a library: under an address space limit, memory.
    const bool memory = why.find("failed to map segment") != std::string::npos ||
                        why.find("cannot allocate memory") != std::string::npos ||
                        why.find("Cannot allocate memory") != std::string::npos;
    throw OutputError(Translate("cannot load the video module %1%: %2%", path, memory ? NotEnoughMemory(why) : why));
  }
  auto entry = reinterpret_cast<VideoModuleEntry>(dlsym(handle, kVideoModuleSymbol));
  const VideoModule* module = entry ? entry() : nullptr;
  // The interface string is compared first, and the size of VideoSettings also catches a module
  // compiled with a different layout under the same string.
  if (!module || std::strcmp(module->interface, kVideoModuleInterface) != 0 ||
      module->settingsBytes != sizeof(VideoSettings)) {
    // Closed only on refusal, and nothing enters the map, so a later call tries the path again. An
    // accepted module stays open, since callers hold references into it.
    dlclose(handle);
    throw OutputError(Translate("the video module %1% belongs to another build of this program", path));
  }
  loaded.emplace(path, module);
  return *module;
}

}  // namespace

std::vector<std::string> VideoModulePlaces() {
  const std::filesystem::path folder = ProgramFolder();
  // Normalising folds any ".." by text alone, so messages show a plain path.
  return {(folder / NEWYEAR_VIDEO_MODULE_DIR / kVideoModuleFile).lexically_normal().string(),
          (folder / kVideoModuleFile).string()};
}

const VideoModule& ProgramVideoModule() {
  const std::vector<std::string> places = VideoModulePlaces();
  // Only a missing file moves the search on: a module that exists but fails to load throws from
  // Load, and the next place is not tried.
  for (const std::string& place : places) {
    struct stat info {};
    if (::stat(place.c_str(), &info) == 0) return Load(place);
  }
  throw OutputError(Translate("cannot make videos: the video module %1% is missing (the package %2% installs it)",
                              places.front(), NEWYEAR_VIDEO_PACKAGE));
}

const VideoModule& LoadVideoModule(const std::string& path) { return Load(path); }

}  // namespace newyear
