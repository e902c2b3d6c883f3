// The show's working precision: every expression is evaluated with a 64-bit
// significand, rounding to nearest with ties to even, as an x87 FPU does.
//
// Two backends give exactly the same results:
//   - native: the compiler's long double, where it is the 64-bit-significand
//     extended format (g++ on x86 and x86-64);
//   - software: a binary floating-point type with a 64-bit significand,
//     used everywhere else or when forced with NEWYEAR_SOFTWARE_EXTENDED.
// Nothing outside this folder knows which one is in use.
#pragma once

#include <cstdint>

#if defined(NEWYEAR_SOFTWARE_EXTENDED) && NEWYEAR_SOFTWARE_EXTENDED
#include "number/ExtendedSoftware.h"
namespace newyear {
using Extended = SoftwareExtended;
}  // namespace newyear
#else
#include "number/ExtendedNative.h"
#endif

namespace newyear {

// The constants the show uses, each the extended value nearest to the real
// number, given by its significand and exponent so that both backends build
// the very same value.
namespace constants {
inline const Extended kOneAndAHalf = Extended::FromParts(false, 0xc000000000000000ULL, 0);         // 1.5, exact
inline const Extended kTenth = Extended::FromParts(false, 0xcccccccccccccccdULL, -4);              // 0.1
inline const Extended kTwentieth = Extended::FromParts(false, 0xcccccccccccccccdULL, -5);          // 0.05
inline const Extended kHalfPi = Extended::FromParts(false, 0xc90fdaa22168c235ULL, 0);              // pi/2
inline const Extended kMinusPi = Extended::FromParts(true, 0xc90fdaa22168c235ULL, 1);              // -pi
inline const Extended kThreeHalfPi = Extended::FromParts(false, 0x96cbe3f9990e91a8ULL, 2);         // 3pi/2
inline const Extended kSevenHalfPi = Extended::FromParts(false, 0xafeddf4ddd3ba9eeULL, 3);         // 7pi/2
inline const Extended kMinusThreeQuarterPi = Extended::FromParts(true, 0x96cbe3f9990e91a8ULL, 1);  // -3pi/4
inline const Extended kMinusHalfPi = Extended::FromParts(true, 0xc90fdaa22168c235ULL, 0);          // -pi/2
}  // namespace constants

}  // namespace newyear
