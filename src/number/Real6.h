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
  Real6(std::int32_t v) : Real6(Extended(v)) {}  // NOLINT(google-explicit-constructor)

  // A load is exact.
  operator Extended() const { return value_; }  // NOLINT(google-explicit-constructor)
  Extended Value() const { return value_; }

  Bytes ToBytes() const;
  static Real6 FromBytes(const Bytes& bytes);

  // The rounding of a store, exposed for tests.
  static Extended Round(Extended v);

 private:
  Extended value_;
};

}  // namespace newyear
