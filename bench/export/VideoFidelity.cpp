// How well a lossy video keeps the show's colours, decoded by Debian's ffmpeg
// with the stream's own tags, against the exact frames (--raw) of the same
// run:
//   - in one frame (142 unless told), over the pixels that are grey there
//     (the grey ramp, black left out): the mean dR, dG, dB (a tint), the mean
//     |dR|, |dG|, |dB| (any error) and the mean spread between the largest and
//     smallest channel (how far from grey); and each ramp's mean colour
//     against its exact mean;
//   - over every frame: the share of each ramp's dimmest lit pixels (step 1)
//     that come back near-black (no channel above 8).
// Usage: video_fidelity VIDEO RAW_FRAMES [FRAME]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "backends/headless/Render.h"
#include "export/Export.h"

namespace {

constexpr int kSourceWidth = 320;
constexpr int kSourceHeight = 200;
constexpr std::size_t kFrameBytes = std::size_t{kSourceWidth} * kSourceHeight;
constexpr const char* kRamps[] = {"grey", "yellow", "red", "green"};

int Ramp(int index) { return index >= 101 && index <= 163 && (index - 100) % 16 != 0 ? (index - 100) / 16 : -1; }
int Step(int index) { return (index - 100) % 16; }

// A program's standard output, run without a shell (any file name is safe).
struct Child {
  FILE* output = nullptr;
  pid_t pid = -1;
};

Child Start(std::vector<std::string> arguments) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(ends[1], 1);
    close(ends[0]);
    close(ends[1]);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return {};
  }
  return {fdopen(ends[0], "r"), pid};
}

void Wait(Child& child) {
  if (child.output) std::fclose(child.output);
  if (child.pid > 0) waitpid(child.pid, nullptr, 0);
}

std::string Output(std::vector<std::string> arguments) {
  Child child = Start(std::move(arguments));
  std::string text;
  std::array<char, 256> buffer{};
  while (child.output && std::fgets(buffer.data(), buffer.size(), child.output)) text += buffer.data();
  Wait(child);
  return text;
}

// A whole positive number, or 0.
long Number(const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return end != text.c_str() && value > 0 ? value : 0;
}

// What the decoded pictures keep of the exact frames: the greys of the chosen
// frame, each ramp's mean colour there, and the dimmest step over every frame.
struct Fidelity {
  long chosen = 142;
  std::array<long, 4> dimPixels{};
  std::array<long, 4> dimBlack{};
  std::array<double, 3> greyError{};
  std::array<double, 3> greyShift{};
  double greySpread = 0;
  double greyPixels = 0;
  std::array<std::array<double, 3>, 4> rampExact{};
  std::array<std::array<double, 3>, 4> rampDecoded{};
  std::array<long, 4> rampPixels{};

  void AddDim(int index, int ramp, const std::uint8_t* got) {
    if (Step(index) != 1) return;
    ++dimPixels[static_cast<std::size_t>(ramp)];
    if (std::max({got[0], got[1], got[2]}) <= 8) ++dimBlack[static_cast<std::size_t>(ramp)];
  }

  void AddChosen(int ramp, const std::uint8_t* got, const newyear::Rgb& want) {
    const std::array<int, 3> exact{want.red, want.green, want.blue};
    const auto r = static_cast<std::size_t>(ramp);
    for (std::size_t c = 0; c < 3; ++c) {
      if (ramp == 0) greyError[c] += std::abs(got[c] - exact[c]);
      if (ramp == 0) greyShift[c] += got[c] - exact[c];
      rampExact[r][c] += exact[c];
      rampDecoded[r][c] += got[c];
    }
    if (ramp == 0) {
      greyPixels += 1;
      greySpread += std::max({got[0], got[1], got[2]}) - std::min({got[0], got[1], got[2]});
    }
    ++rampPixels[r];
  }

  void AddPicture(const std::vector<std::uint8_t>& frame, const std::vector<std::uint8_t>& picture, int width,
                  int height, bool isChosen, const newyear::ColourTable& colours) {
    for (int y = 0; y < height; ++y) {
      const int sy = y * kSourceHeight / height;
      for (int x = 0; x < width; ++x) {
        const int index = frame[static_cast<std::size_t>(sy * kSourceWidth + x * kSourceWidth / width)];
        const int ramp = Ramp(index);
        if (ramp < 0) continue;
        const std::uint8_t* got = picture.data() + 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                                        static_cast<std::size_t>(x));
        AddDim(index, ramp, got);
        if (isChosen) AddChosen(ramp, got, colours[static_cast<std::size_t>(index)]);
      }
    }
  }

  void PrintGreys() const {
    if (greyPixels <= 0) return;
    std::printf(
        "frame %ld, %.0f grey pixels: mean dR %+.2f, dG %+.2f, dB %+.2f (the tint); mean |dR| %.2f, |dG| %.2f, "
        "|dB| %.2f; mean max - min channel %.2f\n",
        chosen, greyPixels, greyShift[0] / greyPixels, greyShift[1] / greyPixels, greyShift[2] / greyPixels,
        greyError[0] / greyPixels, greyError[1] / greyPixels, greyError[2] / greyPixels, greySpread / greyPixels);
  }

  void PrintRamps() const {
    for (std::size_t r = 0; r < 4; ++r) {
      if (rampPixels[r] == 0) continue;
      const auto n = static_cast<double>(rampPixels[r]);
      double worst = 0;
      for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(rampDecoded[r][c] - rampExact[r][c]) / n);
      std::printf("frame %ld, %-6s ramp, %7ld pixels: mean (%.1f %.1f %.1f), exact (%.1f %.1f %.1f), off by %.2f\n",
                  chosen, kRamps[r], rampPixels[r], rampDecoded[r][0] / n, rampDecoded[r][1] / n, rampDecoded[r][2] / n,
                  rampExact[r][0] / n, rampExact[r][1] / n, rampExact[r][2] / n, worst);
    }
    for (std::size_t r = 0; r < 4; ++r) {
      if (dimPixels[r] == 0) continue;
      std::printf("all frames, %-6s step 1: %8ld pixels, %5.1f %% near-black\n", kRamps[r], dimPixels[r],
                  100.0 * static_cast<double>(dimBlack[r]) / static_cast<double>(dimPixels[r]));
    }
  }
};

// The video's width and height as ffprobe reads them, or 0 x 0.
std::pair<int, int> VideoSize(const std::string& video) {
  const std::string size = Output({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                   "stream=width,height", "-of", "csv=p=0", video});
  const auto comma = size.find(',');
  const auto width = static_cast<int>(Number(size.substr(0, comma)));
  const auto height = static_cast<int>(comma == std::string::npos ? 0 : Number(size.substr(comma + 1)));
  return {width, height};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: video_fidelity VIDEO RAW_FRAMES [FRAME]\n");
    return 2;
  }
  const std::string video = argv[1];
  Fidelity fidelity;
  fidelity.chosen = argc > 3 ? Number(argv[3]) : 142;
  FILE* raw = std::fopen(argv[2], "rb");
  if (!raw) {
    std::perror(argv[2]);
    return 1;
  }
  const auto [width, height] = VideoSize(video);
  if (width == 0 || height == 0) {
    std::fprintf(stderr, "video_fidelity: ffprobe cannot read %s\n", video.c_str());
    return 1;
  }
  // ffmpeg converts to RGB with the matrix and range the stream is tagged with.
  Child ffmpeg = Start({"ffmpeg", "-v", "error", "-i", video, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  FILE* decoded = ffmpeg.output;
  if (!decoded) return 1;

  const newyear::ColourTable colours = newyear::ShowColourTable();
  std::vector<std::uint8_t> frame(kFrameBytes);
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  long frames = 0;
  while (std::fread(frame.data(), 1, frame.size(), raw) == frame.size() &&
         std::fread(picture.data(), 1, picture.size(), decoded) == picture.size()) {
    ++frames;
    fidelity.AddPicture(frame, picture, width, height, frames == fidelity.chosen, colours);
  }
  Wait(ffmpeg);
  std::fclose(raw);
  std::printf("%s: %ld frames of %dx%d\n", video.c_str(), frames, width, height);
  fidelity.PrintGreys();
  fidelity.PrintRamps();
  return 0;
}
