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
  void Extend(std::uint8_t value);
  void ClearTable();

  std::vector<std::uint16_t> next_;   // index (code << 8) + pixel: the longer string's code + 1, 0 for none
  std::vector<std::uint32_t> filled_;  // entries of next_ in use, to clear them quickly
  int current_ = -1;                   // code of the string read so far, -1 before the first pixel
  int nextCode_ = 0;
  int codeBits_ = 0;
  int codeLimit_ = 0;
  std::uint64_t bits_ = 0;
};

}  // namespace newyear
