// An extended value taken apart, the one form in which both backends of
// Extended are built and read, and the integer part worked out from it.
#pragma once

#include <cstdint>
#include <limits>

namespace newyear {

// A finite value split into sign, significand and binary exponent:
// value = (-1)^negative * significand * 2^(exponent - 63). For a normal
// value the top bit of the significand is set; zero has significand 0.
struct ExtendedParts {
  bool negative = false;
  std::uint64_t significand = 0;
  int exponent = 0;
};

// The integer part, cut toward zero: the significand's bits above the binary
// point. The significand must be normalised when the exponent is 0 or more.
// A value outside the 32-bit range gives -2^31, the x87's "integer
// indefinite"; the show only truncates values well inside the range.
constexpr std::int32_t IntegerPart(const ExtendedParts& p) {
  if (p.significand == 0 || p.exponent < 0) return 0;  // below 1 in magnitude, zero included
  if (p.exponent > 30) return std::numeric_limits<std::int32_t>::min();
  const auto magnitude = static_cast<std::int32_t>(p.significand >> (63 - p.exponent));
  return p.negative ? -magnitude : magnitude;
}

}  // namespace newyear
