/*
 * Counts the bits an image's codes would take, without producing them. Begin resets the table and
 * the count; pixels then lengthen the current string until no code matches, and Extend charges for
 * that string and registers the longer one. End comes last, because the pending string is still
 * unpaid.
 */
#include "display/headless/LzwPlanner.h"

#include <algorithm>

namespace newyear {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFreeCode = 258;
constexpr int kLastCode = 4095;  // 12 bits
constexpr int kStartBits = 9;
constexpr std::uint64_t kSubBlockBytes = 255;

}  // namespace

LzwPlanner::LzwPlanner() : table_(std::size_t{1} << kTableBits, kEmpty) {}

void LzwPlanner::ClearTable() {
  std::fill(table_.begin(), table_.end(), kEmpty);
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
  const std::uint32_t key = (static_cast<std::uint32_t>(current_) << 8) | value;
  Emit(current_);
  if (nextCode_ >= kLastCode) {
    // Charged before the table is reset, so the clear code costs the old width, 12 bits.
    Emit(kClearCode);
    ClearTable();
  } else {
    std::uint32_t slot = Slot(key);
    while (table_[slot] != kEmpty) slot = (slot + 1) & kTableMask;
    table_[slot] = (key << 12) | static_cast<std::uint32_t>(nextCode_);
    ++nextCode_;
  }
  current_ = value;
}

std::uint64_t LzwPlanner::End() {
  if (current_ >= 0) Emit(current_);
  Emit(kEndCode);
  const std::uint64_t data = (bits_ + 7) / 8;
  const std::uint64_t blocks = (data + kSubBlockBytes - 1) / kSubBlockBytes;
  // Each sub-block adds a length byte: 256 data bytes need 2 blocks, giving 1 + 256 + 2 + 1 = 260.
  return 1 + data + blocks + 1;
}

}  // namespace newyear
