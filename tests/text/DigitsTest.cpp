// Digits and nothing else, in every base the programs read.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "text/Count.h"
#include "text/Digits.h"

namespace newyear {
namespace {

using namespace std::string_view_literals;

// As a maximum this leaves only the 64-bit width itself to refuse a number.
constexpr std::uint64_t kAny = std::numeric_limits<std::uint64_t>::max();

// The limit applies to the value, not the length, so 16384 behind a run of zeros still passes. The
// text with a null inside is a five-character view, which must be refused whole rather than read
// as 20. Its literal is split because \0 followed directly by 27 would be one octal escape.
TEST(DigitsValue, DigitsOfTheBaseUpToTheMostAndNothingElse) {
  struct Case {
    std::string_view text;
    std::uint64_t max;
    int base;
    std::optional<std::uint64_t> value;
  };
  // clang-format off
  const Case cases[] = {
      {"0", kAny, 10, 0},
      {"010", kAny, 10, 10},  // ten, never octal
      {"18446744073709551615", kAny, 10, kAny},
      {"18446744073709551616", kAny, 10, std::nullopt},  // one past 64 bits: no wrap
      {"16384", 16384, 10, 16384},
      {"16385", 16384, 10, std::nullopt},
      {"000000000000000000000016384", 16384, 10, 16384},
      {"2a00007", kAny, 16, 0x2a00007},
      {"2A00007", kAny, 16, 0x2a00007},
      {"0x2a", kAny, 16, std::nullopt},  // the prefix is the caller's to take off
      {"17", kAny, 8, 15},
      {"18", kAny, 8, std::nullopt},
      {"", kAny, 10, std::nullopt},
      {"+5", kAny, 10, std::nullopt},
      {"-5", kAny, 10, std::nullopt},
      {" 5", kAny, 10, std::nullopt},
      {"5 ", kAny, 10, std::nullopt},
      {"1e3", kAny, 10, std::nullopt},
      {"2.5", kAny, 10, std::nullopt},
      {"20\0" "27"sv, kAny, 10, std::nullopt},
      {"２０２７", kAny, 10, std::nullopt},  // full-width digits are not decimal digits here
  };
  // clang-format on
  for (const Case& c : cases) {
    // Comparing optionals keeps a refusal apart from a valid zero: "0" must give 0, while "" must
    // give no value.
    EXPECT_EQ(DigitsValue(c.text, c.max, c.base), c.value) << "'" << std::string(c.text) << "' base " << c.base;
  }
}

// Digits too large for any 64-bit integer count as out of range, not as bad text, and a minus sign
// is refused as a non-digit before any range matters.
TEST(ReadCount, SaysWhichKindOfRefusal) {
  struct Case {
    std::string_view text;
    std::int64_t min;
    std::int64_t max;
    CountReading reading;
  };
  // One more than this still fits an unsigned 64-bit number, so that case checks the signed limit.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // clang-format off
  const Case cases[] = {
      {"7", 1, 9, {7, CountRefusal::kNone}},
      {"9223372036854775807", 0, kMax, {kMax, CountRefusal::kNone}},
      {"9223372036854775808", 0, kMax, {0, CountRefusal::kOutOfRange}},
      {"123456789012345678901234567890", 1, 9, {0, CountRefusal::kOutOfRange}},
      {"0", 1, 9, {0, CountRefusal::kOutOfRange}},
      {"", 1, 9, {0, CountRefusal::kEmpty}},
      {"0x10", 1, 99, {0, CountRefusal::kNotDigits}},
      {"-1", 0, 9, {0, CountRefusal::kNotDigits}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const CountReading reading = ReadCount(c.text, c.min, c.max);
    EXPECT_EQ(reading.refusal, c.reading.refusal) << "'" << std::string(c.text) << "'";
    // A refusal must leave 0 here, even where 0 lies outside the range, so only the refusal field
    // tells it from a count of zero.
    EXPECT_EQ(reading.value, c.reading.value) << "'" << std::string(c.text) << "'";
  }
}

}  // namespace
}  // namespace newyear
