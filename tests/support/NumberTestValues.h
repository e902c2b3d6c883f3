// Values for the number tests, built from their binary parts so that every
// backend of Extended is given exactly the same operands.
#pragma once

#include <cstdint>
#include <ostream>

#include "number/Extended.h"
#include "number/Real6.h"

namespace newyear::testing {

inline constexpr std::uint64_t kTopBit = 1ULL << 63;

// significand * 2^(exponent - 63): with the top bit set, a value in [2^exponent, 2^(exponent + 1)).
inline Extended Make(bool negative, std::uint64_t significand, int exponent) {
  return Extended::FromParts(negative, significand, exponent);
}

// numerator * 2^-shift, exact.
inline Extended Dyadic(std::int64_t numerator, int shift) {
  const bool negative = numerator < 0;
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-numerator) : static_cast<std::uint64_t>(numerator);
  return Extended::FromParts(negative, magnitude, 63 - shift);
}

inline bool SameParts(const Extended::Parts& a, const Extended::Parts& b) {
  if (a.significand == 0 && b.significand == 0) return true;
  return a.negative == b.negative && a.significand == b.significand && a.exponent == b.exponent;
}

}  // namespace newyear::testing

namespace newyear {
inline std::ostream& operator<<(std::ostream& out, const Extended::Parts& p) {
  const auto flags = out.flags();
  out << (p.negative ? "-" : "+") << "0x" << std::hex << p.significand << std::dec << " * 2^(" << p.exponent
      << " - 63)";
  out.flags(flags);
  return out;
}
inline void PrintTo(const Extended& e, std::ostream* out) { *out << e.ToParts() << " (" << e.ToDouble() << ")"; }
}  // namespace newyear
