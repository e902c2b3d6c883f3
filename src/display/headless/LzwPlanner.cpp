#include "display/headless/LzwPlanner.h"

namespace newyear {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFreeCode = 258;
constexpr int kLastCode = 4095;  // 12 bits
constexpr int kStartBits = 9;
constexpr std::uint64_t kSubBlockBytes = 255;

}  // namespace

LzwPlanner::LzwPlanner() : next_(static_cast<std::size_t>(kLastCode + 1) << 8, 0) { filled_.reserve(kLastCode); }

void LzwPlanner::ClearTable() {
  for (const std::uint32_t entry : filled_) next_[entry] = 0;
  filled_.clear();
  nextCode_ = kFirstFreeCode;
  codeBits_ = kStartBits;
  codeLimit_ = 1 << kStartBits;
}

void LzwPlanner::Begin() {
  ClearTable();
  bits_ = 0;
  current_ = -1;
  Emit(kClearCode);  // giflib opens every image with a clear code
}

void LzwPlanner::Emit(int code) {
  bits_ += static_cast<std::uint64_t>(codeBits_);
  // giflib widens the codes right after writing one, once the next free
  // code no longer fits.
  if (nextCode_ >= codeLimit_ && code <= kLastCode) codeLimit_ = 1 << ++codeBits_;
}

void LzwPlanner::Extend(std::uint8_t value) {
  const auto entry = (static_cast<std::uint32_t>(current_) << 8) | value;
  Emit(current_);
  if (nextCode_ >= kLastCode) {
    Emit(kClearCode);
    ClearTable();
  } else {
    next_[entry] = static_cast<std::uint16_t>(nextCode_ + 1);
    filled_.push_back(entry);
    ++nextCode_;
  }
  current_ = value;
}

void LzwPlanner::Fixed(std::uint8_t value) {
  if (current_ < 0) {
    current_ = value;
    return;
  }
  const std::uint16_t longer = next_[(static_cast<std::size_t>(current_) << 8) | value];
  if (longer != 0) {
    current_ = longer - 1;
    return;
  }
  Extend(value);
}

std::uint8_t LzwPlanner::Either(std::uint8_t preferred, std::uint8_t other) {
  if (current_ >= 0) {
    const std::size_t base = static_cast<std::size_t>(current_) << 8;
    if (const std::uint16_t longer = next_[base | preferred]; longer != 0) {
      current_ = longer - 1;
      return preferred;
    }
    if (const std::uint16_t longer = next_[base | other]; longer != 0) {
      current_ = longer - 1;
      return other;
    }
  }
  Fixed(preferred);
  return preferred;
}

std::uint64_t LzwPlanner::End() {
  if (current_ >= 0) Emit(current_);
  Emit(kEndCode);
  const std::uint64_t data = (bits_ + 7) / 8;
  const std::uint64_t blocks = (data + kSubBlockBytes - 1) / kSubBlockBytes;
  return 1 + data + blocks + 1;
}

}  // namespace newyear
