// A model of giflib's LZW coder for images with a 256-entry colour table
// (clear code 256, end code 257, first free code 258, codes growing from 9 to
// 12 bits, the table cleared when it is full). It runs ahead of the real
// coder to tell what an image will cost and to choose, for each pixel that
// may be stored either as the transparent index or as its own value, the one
// that lets the current string grow.
#pragma once

#include <cstdint>
#include <vector>

namespace newyear {

class LzwPlanner {
 public:
  LzwPlanner();

  // Starts one image.
  void Begin();
  // A pixel that must be stored as `value`.
  void Fixed(std::uint8_t value);
  // A pixel that may be stored as either value; returns the one chosen
  // (`preferred` when both serve equally).
  std::uint8_t Either(std::uint8_t preferred, std::uint8_t other);
  // Ends the image; returns the bytes of its image data as giflib writes
  // them: the minimum code size, the data sub-blocks and their terminator.
  std::uint64_t End();

 private:
  void Emit(int code);
  // The code of the string `current_` followed by `value`, or -1.
  int Find(std::uint8_t value) const;
  void Extend(std::uint8_t value);
  void ClearTable();

  static constexpr std::uint32_t kTableBits = 13;  // 8192 slots for at most 3837 strings
  static constexpr std::uint32_t kTableMask = (1U << kTableBits) - 1;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no string has code 4095 as its prefix
  static std::uint32_t Slot(std::uint32_t key) { return (key * 2654435761U) >> (32 - kTableBits); }

  // Open addressing, small enough to stay in the first-level cache: each
  // entry is (current code << 8 | pixel) << 12 | longer code.
  std::vector<std::uint32_t> table_;
  int current_ = -1;                   // code of the string read so far, -1 before the first pixel
  int nextCode_ = 0;
  int codeBits_ = 0;
  int codeLimit_ = 0;
  std::uint64_t bits_ = 0;
};

// Inline: these run once per pixel.

inline int LzwPlanner::Find(std::uint8_t value) const {
  const std::uint32_t key = (static_cast<std::uint32_t>(current_) << 8) | value;
  for (std::uint32_t slot = Slot(key);; slot = (slot + 1) & kTableMask) {
    const std::uint32_t entry = table_[slot];
    if (entry == kEmpty) return -1;
    if ((entry >> 12) == key) return static_cast<int>(entry & 0xFFF);
  }
}

inline void LzwPlanner::Fixed(std::uint8_t value) {
  if (current_ < 0) {
    current_ = value;
    return;
  }
  if (const int longer = Find(value); longer >= 0) {
    current_ = longer;
    return;
  }
  Extend(value);
}

inline std::uint8_t LzwPlanner::Either(std::uint8_t preferred, std::uint8_t other) {
  if (current_ >= 0) {
    if (const int longer = Find(preferred); longer >= 0) {
      current_ = longer;
      return preferred;
    }
    if (const int longer = Find(other); longer >= 0) {
      current_ = longer;
      return other;
    }
  }
  Fixed(preferred);
  return preferred;
}

}  // namespace newyear
