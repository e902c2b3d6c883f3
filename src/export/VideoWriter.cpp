#include "export/VideoWriter.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>

#include "cli/Translate.h"
#include "export/VideoModule.h"

#ifndef NEWYEAR_VIDEO_MODULE_DIR
#error "NEWYEAR_VIDEO_MODULE_DIR: the module's installed folder relative to the program's, from CMake"
#endif

namespace newyear {

namespace {

struct Extension {
  VideoFormat format;
  const char* text;
};
constexpr Extension kExtensions[] = {
    {VideoFormat::kMp4, ".mp4"}, {VideoFormat::kWebm, ".webm"}, {VideoFormat::kMkv, ".mkv"}};

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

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
    const std::string why = LoadError(path);
    // The loader says only that it could not map a library: under an address space limit, memory.
    const bool memory = why.find("failed to map segment") != std::string::npos ||
                        why.find("cannot allocate memory") != std::string::npos ||
                        why.find("Cannot allocate memory") != std::string::npos;
    throw OutputError(Translate("cannot load the video module %1%: %2%", path,
                                memory ? Translate("not enough memory (%1%)", why) : why));
  }
  auto entry = reinterpret_cast<VideoModuleEntry>(dlsym(handle, kVideoModuleSymbol));
  const VideoModule* module = entry ? entry() : nullptr;
  if (!module || std::strcmp(module->interface, kVideoModuleInterface) != 0 ||
      module->settingsBytes != sizeof(VideoSettings)) {
    dlclose(handle);
    throw OutputError(Translate("the video module %1% belongs to another build of this program", path));
  }
  loaded.emplace(path, module);
  return *module;
}

}  // namespace

std::optional<VideoFormat> VideoFormatFromPath(const std::string& path) {
  for (const Extension& extension : kExtensions) {
    const std::size_t length = std::strlen(extension.text);
    if (EndsWithNoCase(path, extension.text) && path.size() > length && path[path.size() - length - 1] != '/') {
      return extension.format;
    }
  }
  return std::nullopt;
}

std::vector<std::string> VideoModulePlaces() {
  const std::filesystem::path folder = ProgramFolder();
  return {(folder / NEWYEAR_VIDEO_MODULE_DIR / kVideoModuleFile).lexically_normal().string(),
          (folder / kVideoModuleFile).string()};
}

const VideoModule& ProgramVideoModule() {
  const std::vector<std::string> places = VideoModulePlaces();
  for (const std::string& place : places) {
    struct stat info {};
    if (::stat(place.c_str(), &info) == 0) return Load(place);
  }
  throw OutputError(Translate("cannot make videos: the video module %1% is missing (the package %2% installs it)",
                              places.front(), NEWYEAR_VIDEO_PACKAGE));
}

const VideoModule& LoadVideoModule(const std::string& path) { return Load(path); }

class VideoWriter::Sink final : public VideoSink {
 public:
  explicit Sink(OutputFile& file) : file_(file) {}
  const std::string& Path() const override { return file_.Path(); }
  int Descriptor() const override { return file_.Descriptor(); }
  void Write(const void* data, std::size_t bytes) override { file_.Write(data, bytes); }

 private:
  OutputFile& file_;
};

VideoWriter::VideoWriter(const Destination& destination, const VideoSettings& settings, const VideoModule* module)
    : file_(destination.OnlyAFile(kVideoNeedsAFile)),
      settings_(settings),
      lastTimestamp_(std::numeric_limits<std::int64_t>::min()) {
  // The index goes in last, by seeking back: a pipe or a device cannot take
  // it, and the offsets are the file's own, so it must start empty (a file
  // of the writer's own, not a stream or a file already holding something).
  struct stat opened {};
  const int fd = file_.Descriptor();
  if (!file_.IsNewFile() || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_size != 0 ||
      ::lseek(fd, 0, SEEK_CUR) != 0) {
    throw OutputError(Refusal("write", destination.Path(), Translate(kVideoNeedsAFile)));
  }
  const VideoModule& encoding = module ? *module : ProgramVideoModule();
  sink_ = std::make_unique<Sink>(file_);
  encoder_ = encoding.open(settings_, *sink_);
}

VideoWriter::~VideoWriter() = default;

std::uint64_t VideoWriter::BytesWritten() const { return encoder_ ? encoder_->BytesWritten() : 0; }

void VideoWriter::WriteImage(const IndexedImage& image, std::int64_t timestamp) {
  if (image.width != settings_.sourceWidth || image.height != settings_.sourceHeight) {
    throw std::invalid_argument("video picture size differs from the video's");
  }
  WritePicture(image.pixels.data(), timestamp);
}

void VideoWriter::WritePicture(const std::uint8_t* picture, std::int64_t timestamp) {
  if (finished_) throw std::logic_error("video already finished");
  if (timestamp <= lastTimestamp_) throw std::invalid_argument("video timestamps must increase");
  lastTimestamp_ = timestamp;
  encoder_->Encode(picture, timestamp);
}

void VideoWriter::Finish() {
  if (finished_) return;
  if (lastTimestamp_ == std::numeric_limits<std::int64_t>::min()) {
    throw std::logic_error("a video needs at least one picture");
  }
  encoder_->Finish();
  file_.Commit();
  finished_ = true;
}

}  // namespace newyear
