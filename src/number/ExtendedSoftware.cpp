// The rounding operations of the software extended type, on
// Boost.Multiprecision's cpp_bin_float.
//
// Sums, differences and products are done by a cpp_bin_float with a 64-bit
// binary significand and the x87 exponent range, which rounds them correctly
// to nearest with ties to even. Cosine and sine are not correctly rounded by
// Boost, so they are computed in a wider cpp_bin_float and rounded once to 64
// bits; when the wide result lies too close to a rounding midpoint for its
// error bound to decide the rounding, it is computed again with more bits.
// Exact sums and products, the show's most common, skip Boost (see ExactSum).
#include "number/ExtendedSoftware.h"

#include <algorithm>
#include <array>
#include <bit>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <cstddef>
#include <type_traits>

namespace newyear {

namespace {

namespace mp = boost::multiprecision;

using Float64 = mp::number<
    mp::cpp_bin_float<64, mp::digit_base_2, void, int, SoftwareExtended::kMinExponent, SoftwareExtended::kMaxExponent>,
    mp::et_off>;

template <unsigned Bits>
using Wide = mp::number<mp::cpp_bin_float<Bits, mp::digit_base_2, void, int>, mp::et_off>;

// The significand of a cpp_bin_float as 64-bit words, most significant first.
// Boost's limbs may be 32, 64 or 128 bits wide depending on the target and the
// precision.
template <class Backend, std::size_t Words>
std::array<std::uint64_t, Words> SignificandWords(const Backend& backend) {
  static_assert(Backend::bit_count == 64 * Words);
  const auto& bits = backend.bits();
  using Limb = std::remove_cv_t<std::remove_reference_t<decltype(*bits.limbs())>>;
  constexpr unsigned kLimbBits = sizeof(Limb) * 8;
  constexpr unsigned kChunkBits = kLimbBits < 64 ? kLimbBits : 64;
  std::array<std::uint64_t, Words> words{};
  for (unsigned limb = 0; limb < bits.size(); ++limb) {
    const Limb value = bits.limbs()[limb];
    for (unsigned part = 0; part < kLimbBits; part += kChunkBits) {
      const unsigned bit = limb * kLimbBits + part;
      if (bit >= 64 * Words) break;
      const auto chunk = static_cast<std::uint64_t>(value >> part);
      words[Words - 1 - bit / 64] |= chunk << (bit % 64);
    }
  }
  return words;
}

}  // namespace

struct Arithmetic {
  static Float64 ToBoost(SoftwareExtended a) {
    Float64 f;  // zero
    if (a.IsZero()) return f;
    auto& backend = f.backend();
    backend.sign() = a.negative_;
    if (a.exponent_ > SoftwareExtended::kMaxExponent) {
      backend.exponent() = Float64::backend_type::exponent_infinity;
      return f;
    }
    backend.bits() = a.significand_;
    backend.exponent() = a.exponent_;
    return f;
  }

  // A nonzero result; a sum that cancels exactly, or a result below the
  // range, comes back as +0.
  static SoftwareExtended FromBoost(const Float64& f) {
    const auto& backend = f.backend();
    using Backend = Float64::backend_type;
    if (backend.exponent() == Backend::exponent_zero) return SoftwareExtended();
    if (backend.exponent() > Backend::max_exponent) {  // infinity; nothing the show does comes near
      return SoftwareExtended::FromParts(backend.sign(), SoftwareExtended::kTopBit, SoftwareExtended::kMaxExponent + 1);
    }
    SoftwareExtended e;
    e.negative_ = backend.sign();
    e.significand_ = SignificandWords<Backend, 1>(backend)[0];
    e.exponent_ = backend.exponent();
    return e;
  }

  // Most of the show's sums and products are exact: whole coordinates and
  // speeds, and tail parameters of 40 bits times small whole numbers. Such a
  // result needs no rounding, so it is worked out in a 64-bit integer; only
  // results that do not fit go to Boost, which rounds them. A value is taken
  // as m * 2^u with m odd.
  struct Odd {
    std::uint64_t m;
    int u;
    int width;  // bits in m
  };
  static Odd OddPart(const SoftwareExtended& a) {
    const int zeros = std::countr_zero(a.significand_);
    const std::uint64_t m = a.significand_ >> zeros;
    return {m, a.exponent_ - 63 + zeros, static_cast<int>(std::bit_width(m))};
  }
  // m * 2^u, m nonzero and below 2^64, as a normal value; false outside the range.
  static bool Normalised(bool negative, std::uint64_t m, int u, SoftwareExtended& result) {
    const int shift = std::countl_zero(m);
    const int exponent = u + 63 - shift;
    if (exponent < SoftwareExtended::kMinExponent || exponent > SoftwareExtended::kMaxExponent) return false;
    result.negative_ = negative;
    result.significand_ = m << shift;
    result.exponent_ = exponent;
    return true;
  }
  static bool Finite(const SoftwareExtended& a) { return a.exponent_ <= SoftwareExtended::kMaxExponent; }

  // Both nonzero.
  static bool ExactSum(const SoftwareExtended& a, const SoftwareExtended& b, SoftwareExtended& result) {
    if (!Finite(a) || !Finite(b)) return false;
    const Odd x = OddPart(a);
    const Odd y = OddPart(b);
    const int u = std::min(x.u, y.u);
    // Aligned on the lower unit, each below 2^62, so that the sum stays below 2^63.
    if (x.width + (x.u - u) > 62 || y.width + (y.u - u) > 62) return false;
    const std::uint64_t p = x.m << (x.u - u);
    const std::uint64_t q = y.m << (y.u - u);
    if (a.negative_ == b.negative_) return Normalised(a.negative_, p + q, u, result);
    if (p == q) {  // exact cancellation: +0
      result = SoftwareExtended();
      return true;
    }
    return p > q ? Normalised(a.negative_, p - q, u, result) : Normalised(b.negative_, q - p, u, result);
  }

  // Both nonzero.
  static bool ExactProduct(const SoftwareExtended& a, const SoftwareExtended& b, SoftwareExtended& result) {
    if (!Finite(a) || !Finite(b)) return false;
    const Odd x = OddPart(a);
    const Odd y = OddPart(b);
    if (x.width + y.width > 64) return false;
    return Normalised(a.negative_ != b.negative_, x.m * y.m, x.u + y.u, result);
  }

  static SoftwareExtended Add(SoftwareExtended a, SoftwareExtended b) {
    // The sign rules of zero operands, as in IEEE arithmetic: -0 + -0 is -0.
    if (a.IsZero()) return b.IsZero() ? SoftwareExtended::SignedZero(a.negative_ && b.negative_) : b;
    if (b.IsZero()) return a;
    SoftwareExtended exact;
    if (ExactSum(a, b, exact)) return exact;
    if (a.negative_ != b.negative_) {
      const bool aLarger = a.exponent_ > b.exponent_;
      const SoftwareExtended& larger = aLarger ? a : b;
      const SoftwareExtended& smaller = aLarger ? b : a;
      if (larger.exponent_ - smaller.exponent_ == kFarBelowGap && larger.exponent_ <= SoftwareExtended::kMaxExponent) {
        return SubtractFarBelow(larger, smaller);
      }
    }
    return FromBoost(ToBoost(a) + ToBoost(b));
  }

  // Boost 1.74 rounds a difference wrongly when the exponents lie exactly 65
  // apart and the larger significand is odd: it gives one unit less (Boost
  // issue 251, boostorg/multiprecision). The smaller magnitude is then at least
  // a quarter and less than half of a unit in the larger one's last bit, so the
  // larger value is the nearest unless it is a power of two, whose lower
  // neighbour lies only half a unit below: then the result is that neighbour,
  // except for the tie (the smaller a power of two too), which goes to the even
  // power of two.
  static constexpr int kFarBelowGap = 65;
  static SoftwareExtended SubtractFarBelow(const SoftwareExtended& larger, const SoftwareExtended& smaller) {
    if (larger.significand_ != SoftwareExtended::kTopBit || smaller.significand_ == SoftwareExtended::kTopBit) {
      return larger;
    }
    return SoftwareExtended::FromParts(larger.negative_, ~std::uint64_t{0}, larger.exponent_ - 1);
  }

  static SoftwareExtended Multiply(SoftwareExtended a, SoftwareExtended b) {
    const bool negative = a.negative_ != b.negative_;
    if (a.IsZero() || b.IsZero()) return SoftwareExtended::SignedZero(negative);
    SoftwareExtended exact;
    if (ExactProduct(a, b, exact)) return exact;
    const SoftwareExtended product = FromBoost(ToBoost(a) * ToBoost(b));
    return product.IsZero() ? SoftwareExtended::SignedZero(negative) : product;  // below the range
  }

  enum class Function { kCos, kSin };

  // f(a) computed with `Bits` significand bits and rounded to 64. Returns
  // false, leaving `result` alone, when the rounding is not certain.
  template <unsigned Bits>
  static bool RoundedFunction(Function function, SoftwareExtended a, bool last, SoftwareExtended& result) {
    using Float = Wide<Bits>;
    using Backend = typename Float::backend_type;
    const Float x(ToBoost(a));
    const Float y = function == Function::kCos ? cos(x) : sin(x);
    const Backend& backend = y.backend();
    if (backend.exponent() == Backend::exponent_zero) return false;  // cancelled completely
    if (backend.exponent() > Backend::max_exponent) {                // an infinite argument; not modelled
      result = SoftwareExtended::FromParts(false, SoftwareExtended::kTopBit, SoftwareExtended::kMaxExponent + 1);
      return true;
    }
    const std::array<std::uint64_t, Bits / 64> words = SignificandWords<Backend, Bits / 64>(backend);

    // Boost's error grows with the argument (its reduction by multiples of pi
    // is done at the working precision) and with the cancellation near a zero
    // of the function: bound it generously by 2^16 units of the last wide bit,
    // scaled by |x| / |y|. Measured in units of the 64-bit result's last bit:
    const int ratioExponent = std::max(a.exponent_ - backend.exponent() + 1, 0);
    const double margin =
        std::max(std::ldexp(1.0, 16 + 64 + 1 - static_cast<int>(Bits) + ratioExponent), std::ldexp(1.0, -45));
    const double fraction = std::ldexp(static_cast<double>(words[1]), -64);  // the dropped part, in [0, 1)
    if (!last && std::abs(fraction - 0.5) <= margin) return false;

    std::uint64_t significand = words[0];
    int exponent = backend.exponent();
    bool belowRest = false;  // any bit set below the first dropped one
    for (std::size_t w = 2; w < words.size(); ++w) belowRest = belowRest || words[w] != 0;
    const std::uint64_t dropped = words[1];
    const bool roundUp = dropped > SoftwareExtended::kTopBit ||
                         (dropped == SoftwareExtended::kTopBit && (belowRest || (significand & 1U) != 0));
    if (roundUp) {
      ++significand;
      if (significand == 0) {  // carried out of the top bit
        significand = SoftwareExtended::kTopBit;
        ++exponent;
      }
    }
    result = SoftwareExtended::FromParts(backend.sign(), significand, exponent);
    return true;
  }

  static SoftwareExtended CorrectlyRounded(Function function, SoftwareExtended a) {
    if (a.IsZero()) return function == Function::kCos ? SoftwareExtended(1) : a;  // sin(-0) is -0
    SoftwareExtended result;
    if (RoundedFunction<128>(function, a, false, result)) return result;
    if (RoundedFunction<256>(function, a, false, result)) return result;
    if (RoundedFunction<512>(function, a, false, result)) return result;
    RoundedFunction<1024>(function, a, true, result);
    return result;
  }

  // The show takes the cosine and sine of a few hundred angles, the same ones
  // in every show cycle, and each costs microseconds in wide arithmetic; so
  // results are remembered in a small table of each thread (open addressing,
  // a few probes, the home slot overwritten when they are all taken). The
  // functions are pure: remembering changes no result.
  struct Memo {
    std::uint64_t significand = 0;
    int exponent = 0;
    std::uint8_t key = 0;  // 0 for an empty slot, else 1 + 2 * function + sign
    SoftwareExtended value;
  };
  static constexpr int kMemoSlotBits = 11;
  static constexpr std::size_t kMemoSlots = std::size_t{1} << kMemoSlotBits;
  static constexpr std::size_t kMemoProbes = 8;

  static SoftwareExtended Remembered(Function function, SoftwareExtended a) {
    thread_local std::array<Memo, kMemoSlots> memo{};
    const auto key = static_cast<std::uint8_t>(1 + 2 * static_cast<int>(function) + (a.negative_ ? 1 : 0));
    const std::uint64_t mixed =
        (a.significand_ ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a.exponent_)) << 8) ^ key) *
        0x9E3779B97F4A7C15ULL;
    const auto home = static_cast<std::size_t>(mixed >> (64 - kMemoSlotBits));
    for (std::size_t probe = 0; probe < kMemoProbes; ++probe) {
      Memo& slot = memo[(home + probe) % kMemoSlots];
      if (slot.key == key && slot.significand == a.significand_ && slot.exponent == a.exponent_) return slot.value;
      if (slot.key == 0) {
        slot = Memo{a.significand_, a.exponent_, key, CorrectlyRounded(function, a)};
        return slot.value;
      }
    }
    memo[home] = Memo{a.significand_, a.exponent_, key, CorrectlyRounded(function, a)};
    return memo[home].value;
  }
};

SoftwareExtended operator+(SoftwareExtended a, SoftwareExtended b) { return Arithmetic::Add(a, b); }
SoftwareExtended operator-(SoftwareExtended a, SoftwareExtended b) { return Arithmetic::Add(a, -b); }
SoftwareExtended operator*(SoftwareExtended a, SoftwareExtended b) { return Arithmetic::Multiply(a, b); }
SoftwareExtended Cos(SoftwareExtended a) { return Arithmetic::Remembered(Arithmetic::Function::kCos, a); }
SoftwareExtended Sin(SoftwareExtended a) { return Arithmetic::Remembered(Arithmetic::Function::kSin, a); }

}  // namespace newyear
