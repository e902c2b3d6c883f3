// Entries of the show's palette worked out by hand, as the 6-bit levels
// start-up loads and as the 8-bit colours on screen (ramp step i is level
// 4i: 16 -> 65, 28 -> 113, 32 -> 130, 60 -> 243): each ramp's black foot, a
// middle step and its top, and entries the show never sets.
#pragma once

#include <cstdint>

#include "machine/PaletteLevels.h"

namespace newyear::testing {

struct KnownShowColour {
  std::uint8_t index;
  PaletteLevels levels;
  Rgb colour;
};

// clang-format off
inline constexpr KnownShowColour kKnownShowColours[] = {
    {0, {0, 0, 0}, {0, 0, 0}},           {1, {0, 0, 0}, {0, 0, 0}},
    {50, {0, 0, 0}, {0, 0, 0}},          {99, {0, 0, 0}, {0, 0, 0}},
    {100, {0, 0, 0}, {0, 0, 0}},         {107, {28, 28, 28}, {113, 113, 113}},
    {115, {60, 60, 60}, {243, 243, 243}}, {116, {0, 0, 0}, {0, 0, 0}},
    {120, {16, 16, 0}, {65, 65, 0}},     {131, {60, 60, 0}, {243, 243, 0}},
    {132, {0, 0, 0}, {0, 0, 0}},         {140, {32, 0, 0}, {130, 0, 0}},
    {147, {60, 0, 0}, {243, 0, 0}},      {148, {0, 0, 0}, {0, 0, 0}},
    {155, {0, 28, 0}, {0, 113, 0}},      {163, {0, 60, 0}, {0, 243, 0}},
    {164, {0, 0, 0}, {0, 0, 0}},         {255, {0, 0, 0}, {0, 0, 0}},
};
// clang-format on

}  // namespace newyear::testing
