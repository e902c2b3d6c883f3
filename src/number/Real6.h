// The 6-byte real: the storage format of every position, velocity and angle.
//
// A Real6 holds 40 significant bits. Values are computed in Extended and
// rounded only when stored into a Real6: the top 40 bits are kept and one unit
// is added when the first dropped bit is 1 (half away from zero, the lower
// bits ignored); values below the format's range become 0.
//
// Byte layout: byte 0 is the exponent biased by 129 (0 means the value 0);
// bytes 1..5 hold the 39-bit fraction, least significant byte first, with the
// sign in the top bit of byte 5.
#pragma once

#include <array>
#include <cstdint>

#include "number/Extended.h"

namespace newyear {

class Real6 {
 public:
  using Bytes = std::array<std::uint8_t, 6>;

  constexpr Real6() = default;
  // A store: rounds to the format. Implicit so that `t = t + tenth` reads as in the show.
  Real6(Extended v) : value_(Round(v)) {}  // NOLINT(google-explicit-constructor)
  // A whole number of 32 bits needs no rounding: it has at most 31 significant bits.
  Real6(std::int32_t v) : value_(v) {}  // NOLINT(google-explicit-constructor)

  // A load is exact.
  operator Extended() const { return value_; }  // NOLINT(google-explicit-constructor)
  Extended Value() const { return value_; }

  Bytes ToBytes() const;
  static Real6 FromBytes(const Bytes& bytes);

  // The rounding of a store, exposed for tests.
  static Extended Round(Extended v) {
    const Extended::Parts p = RoundedParts(v);
    return Extended::FromParts(p.negative, p.significand, p.exponent);
  }

  // Trunc of the value a store of v keeps, when that stored value lies in
  // [0, limit); -1 otherwise. This is what the clipped plot does with a
  // coordinate, worked out on the bits without building the stored value.
  static std::int32_t TruncInRange(Extended v, std::int32_t limit) {
    // A store moves a value by far less than a unit at these magnitudes, so a
    // value a whole unit outside [0, limit) stays outside; this keeps large
    // values away from the integer part below.
    if (v < Extended(-1) || !(v < Extended(limit + 1))) return -1;
    const Extended::Parts p = RoundedParts(v);
    if (p.negative) return -1;  // zeros come back as +0
    const std::int32_t whole = IntegerPart(p);
    return whole < limit ? whole : -1;
  }

  // The sign, significand and exponent of the value a store of v keeps, worked
  // out on the bits alone. Zero, and values below the range, give the parts
  // of +0.
  static Extended::Parts RoundedParts(Extended v) {
    Extended::Parts p = v.ToParts();
    if (p.significand == 0) return Extended::Parts{};
    // Add half a unit of the 40th bit to the magnitude and cut: this is
    // rounding on the first dropped bit alone, away from zero.
    std::uint64_t kept = p.significand >> kDroppedBits;
    kept += (p.significand >> (kDroppedBits - 1)) & 1U;
    if ((kept >> kSignificantBits) != 0) {  // carried into a new top bit
      kept >>= 1;
      ++p.exponent;
    }
    if (p.exponent + kBias < 1) return Extended::Parts{};
    // The show's values stay far inside the range; above it there is nothing sensible to store.
    p.significand = kept << kDroppedBits;
    return p;
  }

 private:
  static constexpr int kBias = 129;
  static constexpr int kSignificantBits = 40;
  static constexpr int kDroppedBits = 64 - kSignificantBits;

  Extended value_;
};

}  // namespace newyear
