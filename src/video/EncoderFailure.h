// How the encoder's failures are told: one line, "cannot write 'FILE': ",
// the step that failed, FFmpeg's reason and what the libraries said about it
// in parentheses, with want of memory said first however a library put it.
// FFmpeg's own log would land on stderr in the middle of the progress bar:
// its last error is kept instead and joins that line.
#pragma once

#include <functional>
#include <string>

namespace newyear {

// Sends FFmpeg's log here from now on (once for the process).
void KeepFfmpegLog();
// The last error FFmpeg logged since the last call, or "".
std::string TakeFfmpegLogError();
// Whether a library's words are those of a failed allocation.
bool SpeaksOfMemory(const std::string& text);

enum class EncoderStep {
  kStartMuxer,    // "cannot start"
  kStartEncoder,  // "cannot start the H.264 encoder"
  kEncode,        // "cannot encode H.264"
  kWrite,         // "cannot write"
};

class EncoderFailure {
 public:
  // `label` names the codec in messages; `writeError` gives the error of a
  // failed write to the file, if any, which then is the whole story.
  EncoderFailure(std::string path, const char* label, std::function<std::string()> writeError);

  // Throws OutputError for `step` failing with FFmpeg's `code` (0: none);
  // `said` is what a library wrote to stderr meanwhile.
  [[noreturn]] void Fail(EncoderStep step, int code, const std::string& said = "") const;
  // The same with a message of its own in place of the step's.
  [[noreturn]] void FailWith(const std::string& what, int code, const std::string& said = "") const;
  // Fails when `code` is FFmpeg's error.
  void Check(int code, EncoderStep step) const {
    if (code < 0) Fail(step, code);
  }

 private:
  std::string path_;
  const char* label_;
  std::function<std::string()> writeError_;
};

}  // namespace newyear
