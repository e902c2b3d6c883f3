// The show's one random source: a 32-bit linear congruential generator that
// starts at 0 and is never reseeded. Every draw counts, used or not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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
    static constexpr std::array<Jump, N> jumps = [] {
      std::array<Jump, N> table{};
      for (std::size_t k = 0; k < N; ++k) table[k] = JumpOf(static_cast<std::uint32_t>(k + 1));
      return table;
    }();
    std::array<std::uint32_t, N> states{};
    for (std::size_t k = 0; k < N; ++k) states[k] = state_ * jumps[k].multiplier + jumps[k].increment;
    state_ = states[N - 1];
    draws_ += N;
    return states;
  }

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
  std::uint32_t state_ = 0;
  std::uint64_t draws_ = 0;
};

}  // namespace newyear
