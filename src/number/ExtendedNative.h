// Extended precision on the compiler's own long double. Only valid where
// long double has a 64-bit significand and the x87 memory layout.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "number/ExtendedParts.h"
#include "number/ExtendedSoftware.h"

static_assert(LDBL_MANT_DIG == 64,
              "the native extended type needs a 64-bit-significand long double; "
              "configure with -DNEWYEAR_SOFTWARE_EXTENDED=ON");

namespace newyear {

class Extended {
 public:
  using Parts = ExtendedParts;

  constexpr Extended() = default;
  constexpr Extended(std::int32_t v) : v_(static_cast<long double>(v)) {}  // NOLINT: exact, implicit by design

  static Extended FromParts(bool negative, std::uint64_t significand, int exponent) {
    if (significand == 0) return Extended();
    // Normalise so the top bit is set; then the x87 layout is written directly.
    while ((significand >> 63) == 0) {
      significand <<= 1;
      --exponent;
    }
    const int biased = exponent + 16383;
    if (biased <= 0) return Extended();  // below the range the show ever meets
    Extended e;
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, 8);
    const std::uint16_t signExp =
        static_cast<std::uint16_t>((negative ? 0x8000U : 0U) | static_cast<unsigned>(biased));
    std::memcpy(bytes + 8, &signExp, 2);
    std::memcpy(&e.v_, bytes, sizeof(long double));
    return e;
  }

  Parts ToParts() const {
    Parts p = Bits();
    if (p.significand == 0) {
      p.exponent = 0;
      return p;
    }
    // Denormals (biased exponent 0) have exponent 1 - 16383 with an unnormalised significand.
    if (p.exponent == -16383) p.exponent = 1 - 16383;
    while ((p.significand >> 63) == 0) {
      p.significand <<= 1;
      --p.exponent;
    }
    return p;
  }

  friend Extended operator+(Extended a, Extended b) { return Extended(a.v_ + b.v_, 0); }
  friend Extended operator-(Extended a, Extended b) { return Extended(a.v_ - b.v_, 0); }
  friend Extended operator*(Extended a, Extended b) { return Extended(a.v_ * b.v_, 0); }
  friend Extended operator-(Extended a) { return Extended(-a.v_, 0); }
  friend bool operator<(Extended a, Extended b) { return a.v_ < b.v_; }
  friend bool operator>(Extended a, Extended b) { return a.v_ > b.v_; }
  friend bool operator<=(Extended a, Extended b) { return a.v_ <= b.v_; }
  friend bool operator>=(Extended a, Extended b) { return a.v_ >= b.v_; }
  friend bool operator==(Extended a, Extended b) { return a.v_ == b.v_; }
  friend bool operator!=(Extended a, Extended b) { return a.v_ != b.v_; }

  // The integer part, cut toward zero, taken from the bits: a conversion of
  // the x87 value would switch the FPU's rounding mode twice. Denormals have
  // an exponent far below 0 here, so they give 0 unnormalised.
  friend std::int32_t Trunc(Extended a) { return IntegerPart(a.Bits()); }
  // The nearest 64-bit-significand value to the true cosine or sine. The C
  // library's cosl and sinl are accurate to about a unit but not always the
  // nearest value, so both come from the software type's correctly rounded
  // (and remembered) functions, and the two backends agree to the last bit.
  friend Extended Cos(Extended a);
  friend Extended Sin(Extended a);

  // For messages and tests only; the show never computes in double.
  double ToDouble() const { return static_cast<double>(v_); }

 private:
  constexpr Extended(long double v, int /*tag*/) : v_(v) {}

  // The x87 layout as it lies in memory: the significand with its explicit
  // top bit, and the sign and biased exponent above it.
  Parts Bits() const {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &v_, sizeof(long double));
    Parts p;
    std::uint16_t signExp = 0;
    std::memcpy(&p.significand, bytes, 8);
    std::memcpy(&signExp, bytes + 8, 2);
    p.negative = (signExp & 0x8000U) != 0;
    p.exponent = (signExp & 0x7fff) - 16383;
    return p;
  }
  long double v_ = 0.0L;
};

// Declared again at namespace scope so that they also apply to values that
// convert to Extended (a Real6 operand, an integer).
Extended operator+(Extended a, Extended b);
Extended operator-(Extended a, Extended b);
Extended operator*(Extended a, Extended b);
Extended operator-(Extended a);
bool operator<(Extended a, Extended b);
bool operator>(Extended a, Extended b);
bool operator<=(Extended a, Extended b);
bool operator>=(Extended a, Extended b);
bool operator==(Extended a, Extended b);
bool operator!=(Extended a, Extended b);
std::int32_t Trunc(Extended a);
Extended Cos(Extended a);
Extended Sin(Extended a);

namespace native_detail {
inline SoftwareExtended ToSoftware(Extended a) {
  const Extended::Parts p = a.ToParts();
  return SoftwareExtended::FromParts(p.negative, p.significand, p.exponent);
}
inline Extended FromSoftware(SoftwareExtended s) {
  const SoftwareExtended::Parts p = s.ToParts();
  return Extended::FromParts(p.negative, p.significand, p.exponent);
}
}  // namespace native_detail

inline Extended Cos(Extended a) {
  if (a == Extended()) return Extended(1);
  return native_detail::FromSoftware(Cos(native_detail::ToSoftware(a)));
}

inline Extended Sin(Extended a) {
  if (a == Extended()) return a;  // keeps the sign of a zero
  return native_detail::FromSoftware(Sin(native_detail::ToSoftware(a)));
}

}  // namespace newyear
