// Extended precision in software: a binary floating-point number with a
// 64-bit significand, rounded to nearest with ties to even, giving the same
// results as the x87 extended format for every operation the show uses.
//
// The value is kept as sign, normalised significand and exponent, so that
// loads, stores, comparisons and truncation are plain integer work and the
// type stays a literal type like the native one. Sums, differences and
// products that are exact are formed in 64-bit integers; every one that must
// be rounded, and every cosine and sine, is computed by Boost.Multiprecision's
// cpp_bin_float (ExtendedSoftware.cpp), which decides the rounding. This
// header needs nothing but the standard library.
//
// The class has a name of its own so that a program can hold it next to the
// native type (the backend comparison test does); number/Extended.h makes it
// newyear::Extended when the software backend is selected. It lives in the
// same namespace as the native type, so that name lookup finds the same
// functions for either.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "number/ExtendedParts.h"

namespace newyear {

class SoftwareExtended {
 public:
  using Parts = ExtendedParts;

  // The exponent range of the x87 extended format's normal numbers. There
  // are no denormals: a result below the range is zero. Above it lies
  // infinity, stored with exponent kMaxExponent + 1 as the x87 format does.
  // No operation of the show comes near either end, and none can make a NaN,
  // which this type does not model.
  static constexpr int kMinExponent = -16382;
  static constexpr int kMaxExponent = 16383;

  constexpr SoftwareExtended() = default;
  constexpr SoftwareExtended(std::int32_t v) {  // NOLINT(google-explicit-constructor): exact, implicit by design
    if (v == 0) return;
    negative_ = v < 0;
    const std::uint64_t magnitude =
        negative_ ? 0U - static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) : static_cast<std::uint64_t>(v);
    const int shift = std::countl_zero(magnitude);
    significand_ = magnitude << shift;
    exponent_ = 63 - shift;
  }

  static constexpr SoftwareExtended FromParts(bool negative, std::uint64_t significand, int exponent) {
    if (significand == 0) return SoftwareExtended();
    const int shift = std::countl_zero(significand);
    significand <<= shift;
    exponent -= shift;
    if (exponent < kMinExponent) return SoftwareExtended();  // below the range the show ever meets
    SoftwareExtended e;
    e.negative_ = negative;
    if (exponent > kMaxExponent) {
      e.significand_ = kTopBit;
      e.exponent_ = kMaxExponent + 1;
      return e;
    }
    e.significand_ = significand;
    e.exponent_ = exponent;
    return e;
  }

  constexpr Parts ToParts() const {
    Parts p;
    p.negative = negative_;
    p.significand = significand_;
    p.exponent = IsZero() ? 0 : exponent_;
    return p;
  }

  friend SoftwareExtended operator+(SoftwareExtended a, SoftwareExtended b);
  friend SoftwareExtended operator-(SoftwareExtended a, SoftwareExtended b);
  friend SoftwareExtended operator*(SoftwareExtended a, SoftwareExtended b);
  friend constexpr SoftwareExtended operator-(SoftwareExtended a) {
    a.negative_ = !a.negative_;
    return a;
  }

  friend constexpr bool operator<(SoftwareExtended a, SoftwareExtended b) {
    if (a.negative_ != b.negative_) return a.negative_ && !(a.IsZero() && b.IsZero());
    return a.negative_ ? MagnitudeLess(b, a) : MagnitudeLess(a, b);
  }
  friend constexpr bool operator>(SoftwareExtended a, SoftwareExtended b) { return b < a; }
  friend constexpr bool operator<=(SoftwareExtended a, SoftwareExtended b) { return !(b < a); }
  friend constexpr bool operator>=(SoftwareExtended a, SoftwareExtended b) { return !(a < b); }
  friend constexpr bool operator==(SoftwareExtended a, SoftwareExtended b) {
    if (a.IsZero() || b.IsZero()) return a.IsZero() && b.IsZero();  // +0 equals -0
    return a.negative_ == b.negative_ && a.exponent_ == b.exponent_ && a.significand_ == b.significand_;
  }
  friend constexpr bool operator!=(SoftwareExtended a, SoftwareExtended b) { return !(a == b); }

  // The integer part, cut toward zero.
  friend constexpr std::int32_t Trunc(SoftwareExtended a) { return IntegerPart(a.ToParts()); }
  // The plain rule, which Trunc is here already.
  friend constexpr std::int32_t TruncByBits(SoftwareExtended a) { return Trunc(a); }

  // Correctly rounded: the nearest 64-bit-significand value to the true
  // cosine or sine of the argument.
  friend SoftwareExtended Cos(SoftwareExtended a);
  friend SoftwareExtended Sin(SoftwareExtended a);

  // For messages and tests only; the show never computes in double.
  double ToDouble() const {
    const double magnitude = std::ldexp(static_cast<double>(significand_), exponent_ - 63);
    return negative_ ? -magnitude : magnitude;
  }

 private:
  static constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
  // Zero keeps this exponent inside the class, so that it orders below every
  // other magnitude; ToParts reports 0 for it, as the native type does.
  static constexpr int kZeroExponent = std::numeric_limits<int>::min();

  constexpr bool IsZero() const { return significand_ == 0; }
  static constexpr SoftwareExtended SignedZero(bool negative) {
    SoftwareExtended e;
    e.negative_ = negative;
    return e;
  }
  static constexpr bool MagnitudeLess(SoftwareExtended a, SoftwareExtended b) {
    return a.exponent_ < b.exponent_ || (a.exponent_ == b.exponent_ && a.significand_ < b.significand_);
  }

  friend struct Arithmetic;  // ExtendedSoftware.cpp: the bridge to Boost

  std::uint64_t significand_ = 0;
  int exponent_ = kZeroExponent;
  bool negative_ = false;
};

// Declared again at namespace scope so that they also apply to values that
// convert to SoftwareExtended, and so that number/Extended.h can name them.
SoftwareExtended operator+(SoftwareExtended a, SoftwareExtended b);
SoftwareExtended operator-(SoftwareExtended a, SoftwareExtended b);
SoftwareExtended operator*(SoftwareExtended a, SoftwareExtended b);
constexpr SoftwareExtended operator-(SoftwareExtended a);
constexpr bool operator<(SoftwareExtended a, SoftwareExtended b);
constexpr bool operator>(SoftwareExtended a, SoftwareExtended b);
constexpr bool operator<=(SoftwareExtended a, SoftwareExtended b);
constexpr bool operator>=(SoftwareExtended a, SoftwareExtended b);
constexpr bool operator==(SoftwareExtended a, SoftwareExtended b);
constexpr bool operator!=(SoftwareExtended a, SoftwareExtended b);
constexpr std::int32_t Trunc(SoftwareExtended a);
constexpr std::int32_t TruncByBits(SoftwareExtended a);
SoftwareExtended Cos(SoftwareExtended a);
SoftwareExtended Sin(SoftwareExtended a);

}  // namespace newyear
