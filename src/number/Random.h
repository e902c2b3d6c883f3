// The show's one random source: a 32-bit linear congruential generator that
// starts at 0 and is never reseeded. Every draw counts, used or not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace newyear {

class RandomSource {
 public:
  static constexpr std::uint32_t kMultiplier = 0x08088405U;  // 134775813
  static constexpr std::uint32_t kIncrement = 1U;

  // k steps of s := s * a + c are one step s := s * A + C, with A = a^k and
  // C = c (a^(k-1) + ... + a + 1), all modulo 2^32.
  struct Jump {
    std::uint32_t multiplier = 1U;
    std::uint32_t increment = 0U;
  };
  static constexpr Jump JumpOf(std::uint32_t steps) {
    Jump jump;
    for (std::uint32_t k = 0; k < steps; ++k) {
      jump.multiplier *= kMultiplier;
      jump.increment = jump.increment * kMultiplier + kIncrement;
    }
    return jump;
  }

  // A value from 0 to n - 1 (0 for n = 0).
  std::uint16_t Random(std::uint16_t n) {
    state_ = state_ * kMultiplier + kIncrement;
    ++draws_;
    return Scale(state_, n);
  }

  // What Random(n) returns when its step leaves `state`.
  static std::uint16_t Scale(std::uint32_t state, std::uint16_t n) {
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(state) * n) >> 32);
  }

  // The states of the next N draws, each worked out from the present state
  // with its own jump, so that they need not wait on one another; the source
  // then stands after the N-th. Scale() of each gives the N results.
  template <std::size_t N>
  std::array<std::uint32_t, N> NextStates() {
    constexpr const std::array<Jump, N>& jumps = kBlockJumps<N>;
    std::array<std::uint32_t, N> states{};
    for (std::size_t k = 0; k < N; ++k) states[k] = state_ * jumps[k].multiplier + jumps[k].increment;
    state_ = states[N - 1];
    draws_ += N;
    return states;
  }

  // The results of the next eight Random(n) draws, for n up to 256 (each
  // result then fits a byte): the k-th draw's in byte k of the value, counted
  // from the lowest. The source then stands after the eighth. The same as
  // Scale(state, n) of each of NextStates<8>() (NextResultBytesPlain).
  std::uint64_t NextResultBytes(std::uint16_t n) {
#if defined(__SSE2__) && defined(__x86_64__)
    return NextResultBytesSse2(n);
#else
    return NextResultBytesPlain(n);
#endif
  }

  // NextResultBytes as the rule states it: eight states, eight results.
  std::uint64_t NextResultBytesPlain(std::uint16_t n) {
    const std::array<std::uint32_t, 8> states = NextStates<8>();
    std::uint64_t bytes = 0;
    for (std::size_t k = 0; k < states.size(); ++k) bytes |= std::uint64_t{Scale(states[k], n)} << (8 * k);
    return bytes;
  }

#if defined(__SSE2__) && defined(__x86_64__)
  // NextResultBytes with the multiplies in vector lanes (PMULUDQ: the low 32
  // bits of each of two 64-bit lanes times those of the other operand's, a
  // 64-bit product each). A lane's product with its jump holds the draw's
  // state in its low 32 bits; the product of that with n holds
  // Scale(state, n) in its high 32 bits.
  std::uint64_t NextResultBytesSse2(std::uint16_t n) {
    const __m128i state = _mm_set1_epi32(static_cast<int>(state_));
    const __m128i range = _mm_set1_epi32(n);
    // The results of draws 0 and 2 moved down into 32-bit lanes 0 and 2, those
    // of 1 and 3 kept in lanes 1 and 3: one OR puts draws 0..3 in order.
    const __m128i highHalves = _mm_set_epi32(-1, 0, -1, 0);
    const __m128i first = _mm_or_si128(_mm_srli_epi64(ScaledPair(state, range, 0, 2), 32),
                                       _mm_and_si128(ScaledPair(state, range, 1, 3), highHalves));
    const __m128i second = _mm_or_si128(_mm_srli_epi64(ScaledPair(state, range, 4, 6), 32),
                                        _mm_and_si128(ScaledPair(state, range, 5, 7), highHalves));
    // To 16 bits, then to 8: no result is above 255, so neither saturates.
    const __m128i words = _mm_packs_epi32(first, second);
    const __m128i bytes = _mm_packus_epi16(words, words);
    Skip<8>();
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(bytes));
  }
#endif

  // Makes `Steps` draws whose results are not needed, in one step.
  template <std::uint32_t Steps>
  void Skip() {
    static constexpr Jump jump = JumpOf(Steps);
    state_ = state_ * jump.multiplier + jump.increment;
    draws_ += Steps;
  }

  std::uint32_t State() const { return state_; }
  // How many draws have been made; lets tests check that every call is in its place.
  std::uint64_t Draws() const { return draws_; }

 private:
  // The jumps from a state to each of the next N, 1 to N steps.
  template <std::size_t N>
  // clang-format off
  static constexpr std::array<Jump, N> kBlockJumps = [] {
    std::array<Jump, N> table{};
    for (std::size_t k = 0; k < N; ++k) table[k] = JumpOf(static_cast<std::uint32_t>(k + 1));
    return table;
  }();
  // clang-format on

#if defined(__SSE2__) && defined(__x86_64__)
  // Draws a and b (0-based) of a block of eight from `state` (in every
  // lane): each as its product with `range`, in a 64-bit lane.
  static __m128i ScaledPair(__m128i state, __m128i range, std::size_t a, std::size_t b) {
    constexpr const std::array<Jump, 8>& jumps = kBlockJumps<8>;
    const __m128i multipliers =
        _mm_set_epi32(0, static_cast<int>(jumps[b].multiplier), 0, static_cast<int>(jumps[a].multiplier));
    const __m128i increments =
        _mm_set_epi32(0, static_cast<int>(jumps[b].increment), 0, static_cast<int>(jumps[a].increment));
    return _mm_mul_epu32(_mm_add_epi32(_mm_mul_epu32(state, multipliers), increments), range);
  }
#endif

  std::uint32_t state_ = 0;
  std::uint64_t draws_ = 0;
};

}  // namespace newyear
