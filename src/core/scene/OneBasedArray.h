// A fixed-capacity array indexed from 1, as every array of the scene is.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

namespace newyear {

// Element k lives in items_[k - 1], so index 1 reaches the first element and N the last.
template <typename T, std::int32_t N>
class OneBasedArray {
 public:
  static constexpr std::int32_t kCapacity = N;

  T& operator[](std::int32_t k) {
    // The check disappears when NDEBUG is defined, so callers must keep k in range themselves.
    assert(k >= 1 && k <= N);
    return items_[static_cast<std::size_t>(k - 1)];
  }
  const T& operator[](std::int32_t k) const {
    assert(k >= 1 && k <= N);
    return items_[static_cast<std::size_t>(k - 1)];
  }

  T* begin() { return items_.data(); }
  T* end() { return items_.data() + N; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + N; }

 private:
  // Value-initialised, so numbers start at 0 and flags at false.
  std::array<T, static_cast<std::size_t>(N)> items_{};
};

}  // namespace newyear
