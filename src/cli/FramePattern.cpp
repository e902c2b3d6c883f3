/*
 * Parse cuts a printf-style pattern into literal prefix, one integer conversion and literal
 * suffix, and the other methods work from those pieces. The reading helpers share Parse's index,
 * each leaving it just past what it consumed, and a pattern that breaks a rule ends in Refuse,
 * which throws. These checks must come before Format, because the conversion is handed to snprintf
 * as its format string with exactly one argument. NumberOf goes the other way, from a name to its
 * number, and relies on Format to confirm the result.
 */
#include "cli/FramePattern.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "cli/Translate.h"
#include "text/Digits.h"

namespace newyear {

namespace {

constexpr int kMaxField = 255;  // longest width or precision: a file name is at most 255 bytes

// `why` says what is wrong with the pattern, as "... has no conversion".
[[noreturn]] void Refuse(const std::string& why) {
  throw FramePatternError(
      Translate("%1%; it needs exactly one integer conversion for the frame number, e.g. "
                "frame-%%04d.png (%%%% for a literal percent sign)",
                why));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A width or precision at pattern[i], as printf reads it; i ends past it.
std::string ReadField(const std::string& pattern, std::size_t& i) {
  // A '*' would make snprintf take an extra int argument, which Format does not pass.
  if (i < pattern.size() && pattern[i] == '*') {
    Refuse(Translate("the file name pattern '%1%' takes a width or precision from '*'", pattern));
  }
  std::string digits;
  while (i < pattern.size() && IsDigit(pattern[i])) digits.push_back(pattern[i++]);
  // No digits is a valid field: "%d" has no width, and "%.d" means a precision of 0.
  if (!digits.empty() && !DigitsValue(digits, kMaxField)) {
    Refuse(Translate("the file name pattern '%1%' has a width or precision above %2%", pattern, kMaxField));
  }
  return digits;
}

struct Conversion {
  std::string directive;  // '%', the flags, the width and the precision
  char type;
};

// The conversion whose '%' is at pattern[start], read from i (just past it)
// and checked to be an integer one; i ends past it.
Conversion ReadConversion(const std::string& pattern, std::size_t start, std::size_t& i) {
  std::string directive = "%";
  while (i < pattern.size() && std::strchr("-+ #0", pattern[i]) != nullptr) directive.push_back(pattern[i++]);
  directive += ReadField(pattern, i);
  if (i < pattern.size() && pattern[i] == '.') {
    directive.push_back(pattern[i++]);
    directive += ReadField(pattern, i);
  }
  if (i >= pattern.size()) {
    Refuse(Translate("the file name pattern '%1%' ends in an incomplete conversion '%2%'", pattern,
                     pattern.substr(start)));
  }
  const char type = pattern[i++];
  // Parse inserts "ll" itself, to match the long long arguments in Format, so the pattern may not
  // bring a length of its own.
  if (std::strchr("hlLqjzt", type) != nullptr) {
    Refuse(Translate("the file name pattern '%1%' has a length modifier in '%2%...'", pattern,
                     pattern.substr(start, i - start)));
  }
  if (std::strchr("diouxX", type) == nullptr) {
    Refuse(Translate("the file name pattern '%1%' has the conversion '%2%', which is not an integer one", pattern,
                     pattern.substr(start, i - start)));
  }
  return {directive, type};
}

}  // namespace

FramePattern FramePattern::Parse(const std::string& pattern) {
  FramePattern result;
  result.text_ = pattern;
  int conversions = 0;
  std::string* literal = &result.prefix_;
  std::size_t i = 0;
  while (i < pattern.size()) {
    // A doubled '%' adds one '%' to the literal and skips both characters. A single '%' at the
    // very end is no literal: it goes to ReadConversion, which refuses it as incomplete.
    if (pattern[i] != '%' || (i + 1 < pattern.size() && pattern[i + 1] == '%')) {
      literal->push_back(pattern[i]);
      i += pattern[i] == '%' ? 2U : 1U;
      continue;
    }
    const std::size_t start = i++;
    const Conversion conversion = ReadConversion(pattern, start, i);
    if (++conversions > 1) Refuse(Translate("the file name pattern '%1%' has more than one conversion", pattern));
    // "a%%b%04d.png" ends up as prefix "a%b", conversion "%04lld" and suffix ".png".
    result.conversion_ = conversion.directive + "ll" + conversion.type;
    result.isSigned_ = conversion.type == 'd' || conversion.type == 'i';
    literal = &result.suffix_;
  }
  if (conversions == 0) Refuse(Translate("the file name pattern '%1%' has no conversion", pattern));
  return result;
}

std::string FramePattern::Format(std::int64_t number) const {
  // Width and precision are each at most 255, so these 542 bytes hold the longest padded number
  // with its sign or 0x and the final null, and length never exceeds what was written.
  std::vector<char> buffer(2 * kMaxField + 32);
  const int length =
      isSigned_
          ? std::snprintf(buffer.data(), buffer.size(), conversion_.c_str(), static_cast<long long>(number))
          : std::snprintf(buffer.data(), buffer.size(), conversion_.c_str(), static_cast<unsigned long long>(number));
  if (length < 0) throw std::runtime_error(Translate("cannot format a frame number"));
  return prefix_ + std::string(buffer.data(), static_cast<std::size_t>(length)) + suffix_;
}

}  // namespace newyear

namespace newyear {

std::optional<std::int64_t> FramePattern::NumberOf(std::string_view name) const {
  // The length is tested first so that prefix and suffix cannot share characters: with prefix "ab"
  // and suffix "b", the name "ab" would otherwise match both.
  if (name.size() < prefix_.size() + suffix_.size() || name.substr(0, prefix_.size()) != prefix_ ||
      name.substr(name.size() - suffix_.size()) != suffix_) {
    return std::nullopt;
  }
  // What a conversion can put around the digits: padding, a sign, 0x.
  std::string_view digits = name.substr(prefix_.size(), name.size() - prefix_.size() - suffix_.size());
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const char type = conversion_.back();
  const int base = type == 'o' ? 8 : (type == 'x' || type == 'X') ? 16 : 10;
  if (base == 16 && digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
  }
  // The upper limit keeps the cast to a signed number below from changing the value.
  const std::optional<std::uint64_t> number = DigitsValue(digits, std::numeric_limits<std::int64_t>::max(), base);
  // The stripping above accepts more than the pattern can produce, so the number counts only if it
  // formats back to the same name. Under "f%04d.png", "f7.png" reads as 7 but formats as
  // "f0007.png", and is turned down.
  if (!number || Format(static_cast<std::int64_t>(*number)) != name) return std::nullopt;
  return static_cast<std::int64_t>(*number);
}

}  // namespace newyear
