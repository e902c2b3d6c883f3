// The name of each numbered output file: a printf-style pattern with exactly
// one integer conversion for the frame number (d, i, u, o, x or X, with
// optional flags "-+ #0", width and precision), e.g. frame-%04d.png.
// "%%" stands for a literal percent sign.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace newyear {

class FramePatternError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class FramePattern {
 public:
  // Throws FramePatternError, saying what is wrong, for a pattern with no
  // conversion, more than one, or any conversion other than an integer one.
  static FramePattern Parse(const std::string& pattern);

  // The file name of frame `number` (number >= 0).
  std::string Format(std::int64_t number) const;
  // The number whose file name `name` is, if any: the inverse of Format.
  std::optional<std::int64_t> NumberOf(std::string_view name) const;

  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::string prefix_;      // literal text with "%%" already made "%"
  std::string conversion_;  // the conversion with a long long length modifier, e.g. "%04lld"
  bool isSigned_ = true;
  std::string suffix_;
};

}  // namespace newyear
