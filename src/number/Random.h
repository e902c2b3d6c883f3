// The show's one random source: a 32-bit linear congruential generator that
// starts at 0 and is never reseeded. Every draw counts, used or not.
#pragma once

#include <cstdint>

namespace newyear {

class RandomSource {
 public:
  static constexpr std::uint32_t kMultiplier = 0x08088405U;  // 134775813

  // A value from 0 to n - 1 (0 for n = 0).
  std::uint16_t Random(std::uint16_t n) {
    state_ = state_ * kMultiplier + 1U;
    ++draws_;
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(state_) * n) >> 32);
  }

  std::uint32_t State() const { return state_; }
  // How many draws have been made; lets tests check that every call is in its place.
  std::uint64_t Draws() const { return draws_; }

 private:
  std::uint32_t state_ = 0;
  std::uint64_t draws_ = 0;
};

}  // namespace newyear
