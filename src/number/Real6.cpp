/*
 * Converts between the value a Real6 holds and its six bytes. Neither direction rounds: a store
 * has already cleared the 24 low significand bits that ToBytes drops and FromBytes fills with
 * zeros.
 */
#include "number/Real6.h"

namespace newyear {

Real6::Bytes Real6::ToBytes() const {
  Bytes b{};
  const Extended::Parts p = value_.ToParts();
  if (p.significand == 0) return b;
  b[0] = static_cast<std::uint8_t>(p.exponent + kBias);
  // Drop the implicit top bit; 39 fraction bits remain.
  std::uint64_t fraction = (p.significand >> kDroppedBits) & ((1ULL << 39) - 1);
  for (int k = 1; k <= 5; ++k) {
    b[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(fraction & 0xffU);
    fraction >>= 8;
  }
  // The fraction fills only 39 - 32 = 7 bits of byte 5, which leaves its top bit free for the
  // sign.
  if (p.negative) b[5] = static_cast<std::uint8_t>(b[5] | 0x80U);
  return b;
}

Real6 Real6::FromBytes(const Bytes& bytes) {
  Real6 r;
  if (bytes[0] == 0) return r;
  std::uint64_t fraction = 0;
  for (int k = 5; k >= 1; --k) fraction = (fraction << 8) | bytes[static_cast<std::size_t>(k)];
  const bool negative = (fraction >> 39) != 0;
  fraction &= (1ULL << 39) - 1;
  const std::uint64_t significand = ((1ULL << 39) | fraction) << kDroppedBits;
  r.value_ = Extended::FromParts(negative, significand, bytes[0] - kBias);
  return r;
}

}  // namespace newyear
