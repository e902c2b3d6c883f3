// Where and how fast each of the seven writers enters.
#pragma once

#include <array>
#include <cstdint>

namespace newyear {

struct WriterLaunch {
  std::int32_t x;
  std::int32_t y;
  std::int32_t vx;
  std::int32_t vy;
  std::int16_t color;
};

inline constexpr std::array<WriterLaunch, 7> writerLaunchTable = {{
    {-5, 150, 25, 0, 100},
    {150, 205, 15, -14, 100},
    {30, -9, 15, 20, 100},
    {-20, 140, 20, -20, 100},
    {5, -5, 14, 4, 100},
    {-5, 60, 20, -5, 100},
    {60, 205, 14, -15, 100},
}};

}  // namespace newyear
