// The whole state of the show: records, arrays with their counts, clocks and
// flags. One Scene object is one run of the show; a fresh object is a fresh
// start (all zero), as the machine's memory is before start-up.
#pragma once

#include <cstdint>

#include "machine/Platform.h"
#include "machine/Ticks.h"
#include "number/Random.h"
#include "number/Real6.h"
#include "core/scene/OneBasedArray.h"

namespace newyear {

struct Point {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Star {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint8_t color = 0;  // palette index inside one of the four ramps
  std::int8_t step = 0;    // +1 or -1 along the ramp
  std::uint8_t speed = 0;  // drawn at creation, never read
};

// A moving object: comets and writers share it.
struct Body {
  Real6 x;
  Real6 y;
  Real6 vx;
  Real6 vy;
  Real6 heading;
  std::int16_t color = 0;  // writers 4-7: 1-based index of the next pen point
};

struct TextPixel {
  std::int16_t x = 0;
  std::int16_t y = 0;
  bool lettering = false;  // true for the words, false for the number
};

inline constexpr std::int32_t kStarCapacity = 200;
inline constexpr std::int32_t kCometCapacity = 10;
inline constexpr std::int32_t kWriterCount = 7;
inline constexpr std::int32_t kTrailLength = 243;
inline constexpr std::int32_t kPenPathCapacity = 300;
inline constexpr std::int32_t kGlyphCapacity = 1000;
inline constexpr std::int32_t kTextPixelCapacity = 5000;
inline constexpr std::int32_t kYearDigits = 4;

using Trail = OneBasedArray<Point, kTrailLength>;
using Glyph = OneBasedArray<Point, kGlyphCapacity>;
using DigitPath = OneBasedArray<Point, kPenPathCapacity>;

struct Scene {
  OneBasedArray<Star, kStarCapacity> stars;
  std::int32_t starCount = 0;

  OneBasedArray<Body, kCometCapacity> comets;
  std::int32_t cometCount = 0;
  std::int32_t cometTimer = 0;

  OneBasedArray<Body, kWriterCount> writers;
  std::int32_t writerCount = 0;
  std::int32_t launchTimer = 0;
  OneBasedArray<bool, kWriterCount> arrived;
  OneBasedArray<bool, kWriterCount> finished;
  OneBasedArray<bool, kWriterCount> departed;
  OneBasedArray<Trail, kWriterCount> trails;

  OneBasedArray<Point, kPenPathCapacity> penPath;
  std::int32_t penPathCount = 0;
  OneBasedArray<Glyph, 3> glyphs;
  OneBasedArray<std::int32_t, 3> glyphLengths;
  // The digits of a year other than 2000 where they differ from 2 0 0 0, by
  // place from the left: the point list that place's writer follows instead
  // of its own figure. A count of 0 leaves the writer its own figure, so the
  // greeting of 2000 uses none of them.
  OneBasedArray<DigitPath, kYearDigits> digitPaths;
  OneBasedArray<std::int32_t, kYearDigits> digitPathCounts;
  // How far each place's figure stands to the right of where 2000's does
  // (negative: to the left), so that the year's figures are evenly spaced;
  // and whether the digit writers arrive at the first point of their
  // figures rather than at 2000's arrival points. Both are left zero and
  // false by the greeting of 2000.
  OneBasedArray<std::int32_t, kYearDigits> digitShifts;
  bool digitsArriveAtTheirStart = false;

  OneBasedArray<TextPixel, kTextPixelCapacity> textPixels;
  std::int32_t textPixelCount = 0;
  // Beside each text pixel, what its redraw needs and nothing else: its byte
  // offset in the frame and the top entry of its ramp. AddTextPixel writes
  // all three together.
  OneBasedArray<std::uint16_t, kTextPixelCapacity> textOffsets;
  OneBasedArray<std::uint8_t, kTextPixelCapacity> textRampTops;

  bool finaleStarted = false;
  std::int32_t finaleTimer = 0;
  bool sparkling = false;
  std::int32_t sparkleCountdown = 0;
  std::int32_t sparkleTimer = 0;
  std::int32_t frameStart = 0;

  // The one random source. Every routine that draws is handed it by
  // reference, so nothing else in that routine can draw.
  RandomSource random;

  // The off-screen frame, placed inside the frame block at start-up.
  std::uint8_t* backBuffer = nullptr;
  Platform* platform = nullptr;

  std::int32_t TickCount() const { return platform->TickCount(); }
};

}  // namespace newyear
