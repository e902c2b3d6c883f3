// Extended precision on the compiler's own long double. Only valid where
// long double has a 64-bit significand and the x87 memory layout.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "number/ExtendedParts.h"
#include "number/ExtendedSoftware.h"

static_assert(LDBL_MANT_DIG == 64,
              "the native extended type needs a 64-bit-significand long double; "
              "configure with -DNEWYEAR_SOFTWARE_EXTENDED=ON");

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define NEWYEAR_NATIVE_FISTTP 1
#else
#define NEWYEAR_NATIVE_FISTTP 0
#endif

namespace newyear {

#if NEWYEAR_NATIVE_FISTTP
namespace native_detail {
// FISTTP came with SSE3; older x86-64 processors lack it.
// clang-format off
inline const bool kHasFisttp = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse3") != 0;
}();
// clang-format on

// The value cut toward zero as a 64-bit integer; beyond that range (and for
// infinities and NaNs) the x87's "integer indefinite", -2^63.
inline std::int64_t Fisttp(long double v) {
  std::int64_t cut = 0;
  asm("fisttpll %0" : "=m"(cut) : "t"(v) : "st");
  return cut;
}

// The 32-bit integer part: -2^31 for anything outside the 32-bit range.
inline std::int32_t CutTo32(std::int64_t cut) {
  constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
  if (cut < kLowest || cut > std::numeric_limits<std::int32_t>::max()) return kLowest;
  return static_cast<std::int32_t>(cut);
}
}  // namespace native_detail
#endif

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
    const std::uint16_t signExp = static_cast<std::uint16_t>((negative ? 0x8000U : 0U) | static_cast<unsigned>(biased));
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

  // The integer part, cut toward zero. Where the FPU has FISTTP (SSE3), it
  // cuts the register's value itself; reading the bits of a value just
  // computed would wait for its 10-byte store to reach memory. A value beyond
  // the 32-bit range gives -2^31 either way, as the bits do.
  friend std::int32_t Trunc(Extended a) {
#if NEWYEAR_NATIVE_FISTTP
    if (native_detail::kHasFisttp) return native_detail::CutTo32(native_detail::Fisttp(a.v_));
#endif
    return TruncByBits(a);
  }
  // The same from the bits alone, the plain rule. Denormals have an exponent
  // far below 0 here, so they give 0 unnormalised.
  friend std::int32_t TruncByBits(Extended a) { return IntegerPart(a.Bits()); }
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
std::int32_t TruncByBits(Extended a);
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
