/*
 * Turns a failed encoding step into one OutputError. FFmpeg's log callback leaves its latest error
 * in a shared string, under a mutex because encoder threads may log too; FailWith takes it out and
 * joins it to the step, the text of the error code and the library's own words.
 */
#include "video/EncoderFailure.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

#include "cli/Destination.h"
#include "cli/Translate.h"

namespace newyear {

namespace {

std::mutex logMutex;
std::string lastLogError;

void KeepLastError(void* /*context*/, int level, const char* format, va_list arguments) {
  // FFmpeg's level numbers fall as severity rises, so this drops warnings and chatter but keeps
  // fatal errors.
  if (level > AV_LOG_ERROR) return;
  std::array<char, 512> line{};
  std::vsnprintf(line.data(), line.size(), format, arguments);
  std::string text(line.data());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.empty()) return;
  const std::scoped_lock lock(logMutex);
  lastLogError = text;
}

std::string AvErrorText(int code) {
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  av_strerror(code, text.data(), text.size());
  return text.data();
}

std::string StepText(EncoderStep step, const char* label) {
  switch (step) {
    case EncoderStep::kStartMuxer: return Translate("cannot start");
    case EncoderStep::kStartEncoder: return Translate("cannot start the %1% encoder", label);
    case EncoderStep::kEncode: return Translate("cannot encode %1%", label);
    case EncoderStep::kWrite: break;
  }
  return Translate("cannot write");
}

}  // namespace

void KeepFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(KeepLastError); });
}

// The swap empties the store, so an error told once does not turn up again in a later failure.
std::string TakeFfmpegLogError() {
  const std::scoped_lock lock(logMutex);
  std::string text;
  text.swap(lastLogError);
  return text;
}

// "alloc" also matches malloc, allocate and allocation; the text is lowered first because
// libraries differ in their capitals.
bool SpeaksOfMemory(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("alloc") != std::string::npos || lower.find("out of memory") != std::string::npos;
}

EncoderFailure::EncoderFailure(std::string path, const char* label, std::function<std::string()> writeError)
    : path_(std::move(path)), label_(label), writeError_(std::move(writeError)) {}

void EncoderFailure::Fail(EncoderStep step, int code, const std::string& said) const {
  FailWith(StepText(step, label_), code, said);
}

void EncoderFailure::FailWith(const std::string& what, int code, const std::string& said) const {
  // Asked first: a failed write is thrown alone, without step, code or log.
  const std::string written = writeError_();
  if (!written.empty()) throw OutputError(written);
  std::string cause = what;
  if (code < 0) cause += ": " + AvErrorText(code);
  std::string detail = TakeFfmpegLogError();
  if (!said.empty()) detail = detail.empty() ? said : detail + "; " + said;
  if (!detail.empty()) cause += " (" + detail + ")";
  // The words are searched as well as the code, because a library may tell of a failed allocation
  // while the call returns some other error.
  const bool memory = code == AVERROR(ENOMEM) || SpeaksOfMemory(detail);
  throw OutputError(Translate("cannot write '%1%': %2%", path_, memory ? NotEnoughMemory(cause) : cause));
}

}  // namespace newyear
