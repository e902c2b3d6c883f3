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
#include <bit>
#include <cstdint>
#include <optional>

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

  // TruncInRange for the value m / 2^fractionBits, given exactly by the
  // integer m: the same rounding of a store, done on the bits of m. Values of
  // this form stay far above the format's lower limit, so none becomes 0.
  static std::int32_t TruncFixedInRange(std::int64_t m, int fractionBits, std::int32_t limit) {
    if (m < 0) return -1;  // a negative value stays negative when stored
    auto magnitude = static_cast<std::uint64_t>(m);
    // The store rounds at bit width - 40 of m, at most bit 22: it adds at
    // most 2^22 before cutting. A fraction further than that below the next
    // whole number keeps its whole part, so the cut alone gives it.
    constexpr int kMostRounding = 63 - kSignificantBits - 1;
    if (fractionBits > kMostRounding && fractionBits < 63) {
      const std::uint64_t fraction = magnitude & ((std::uint64_t{1} << fractionBits) - 1U);
      if (fraction < (std::uint64_t{1} << fractionBits) - (std::uint64_t{1} << kMostRounding)) {
        const std::uint64_t cut = magnitude >> fractionBits;
        return cut < static_cast<std::uint64_t>(limit) ? static_cast<std::int32_t>(cut) : -1;
      }
    }
    const auto width = static_cast<int>(std::bit_width(magnitude));
    if (width > kSignificantBits) {
      const int dropped = width - kSignificantBits;
      magnitude = ((magnitude >> dropped) + ((magnitude >> (dropped - 1)) & 1U)) << dropped;
    }
    const std::uint64_t whole = magnitude >> fractionBits;
    return whole < static_cast<std::uint64_t>(limit) ? static_cast<std::int32_t>(whole) : -1;
  }

  // The value as a whole number when it is one of magnitude below 2^bits
  // (bits <= 31); nothing otherwise.
  std::optional<std::int32_t> WholeBelow(int bits) const {
    const Extended::Parts p = value_.ToParts();
    if (p.significand == 0) return 0;
    if (p.exponent < 0 || p.exponent >= bits) return std::nullopt;
    const int fraction = 63 - p.exponent;
    if ((p.significand & ((std::uint64_t{1} << fraction) - 1U)) != 0) return std::nullopt;
    const auto magnitude = static_cast<std::int32_t>(p.significand >> fraction);
    return p.negative ? -magnitude : magnitude;
  }

  // The value times 2^fractionBits when that is a whole number, as it is for
  // every stored value of magnitude at least 2^(39 - fractionBits) and below
  // 2^(63 - fractionBits); nothing otherwise.
  std::optional<std::int64_t> Fixed(int fractionBits) const {
    const Extended::Parts p = value_.ToParts();
    if (p.significand == 0) return 0;
    const int shift = 63 - p.exponent - fractionBits;
    if (shift <= 0 || shift >= 64) return std::nullopt;
    if ((p.significand & ((std::uint64_t{1} << shift) - 1U)) != 0) return std::nullopt;
    const auto magnitude = static_cast<std::int64_t>(p.significand >> shift);
    return p.negative ? -magnitude : magnitude;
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
