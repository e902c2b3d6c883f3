// Text on the command line and on the console: counts read as decimal digits
// only, and quoted text kept on one line.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "cli/ConsoleText.h"
#include "cli/DecimalCount.h"

namespace newyear {
namespace {

using namespace std::string_view_literals;

// Every row runs one text through ParseCount with a range of its own, and a refusal is compared
// whole, so the wording is held as firmly as the decision. Out of range, the number is shown
// without its leading zeros: "00012" against 1 to 9 reads "12 is out of range", and "0000" reads
// "0". A number of 20 digits is still shown whole, one of 30 by its first 20 and "...".
TEST(ParseCount, DecimalDigitsFromMinToMax) {
  // The largest accepted number. The row one above it must be refused, and so must
  // 18446744073709551617, which is 2^64 + 1: wrapped into 64 bits it would be 1 and look in range.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::string_view text;
    std::int64_t min;
    std::int64_t max;
    std::int64_t value;   // when accepted
    const char* message;  // the refusal, or nullptr
  };
  // clang-format off
  const Case cases[] = {
      {"1", 1, 9, 1, nullptr},
      {"9", 1, 9, 9, nullptr},
      {"010", 1, 100, 10, nullptr},  // ten, never octal
      {"0000000000000000000000000000000000000007", 1, 9, 7, nullptr},
      {"9223372036854775807", 0, kMax, kMax, nullptr},
      {"0", 1, 9, 0, "0 is out of range (1 to 9)"},
      {"10", 1, 9, 0, "10 is out of range (1 to 9)"},
      {"0000", 1, 9, 0, "0 is out of range (1 to 9)"},
      {"00012", 1, 9, 0, "12 is out of range (1 to 9)"},
      // No overflow, however long the digits.
      {"9223372036854775808", 0, kMax, 0, "9223372036854775808 is out of range (0 to 9223372036854775807)"},
      {"18446744073709551617", 0, kMax, 0, "18446744073709551617 is out of range (0 to 9223372036854775807)"},
      {"123456789012345678901234567890", 1, 9, 0, "12345678901234567890... is out of range (1 to 9)"},
      {"", 1, 9, 0, "an empty value is not a whole number (decimal digits only)"},
      {"-5", 1, 9, 0, "'-5' is not a whole number (decimal digits only)"},
      {"+5", 1, 9, 0, "'+5' is not a whole number (decimal digits only)"},
      {" 5", 1, 9, 0, "' 5' is not a whole number (decimal digits only)"},
      {"5 ", 1, 9, 0, "'5 ' is not a whole number (decimal digits only)"},
      {"0x10", 1, 99, 0, "'0x10' is not a whole number (decimal digits only)"},
      {"1e3", 1, 9999, 0, "'1e3' is not a whole number (decimal digits only)"},
      {"2.5", 1, 9, 0, "'2.5' is not a whole number (decimal digits only)"},
      {"٣", 1, 9, 0, "'٣' is not a whole number (decimal digits only)"},  // another script's digit
      {"1\n2", 1, 99, 0, "'1\\n2' is not a whole number (decimal digits only)"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Escaped, as the row holding a newline would otherwise split its own trace over two lines.
    SCOPED_TRACE(::testing::Message() << "'" << EscapeControls(c.text) << "'");
    if (c.message == nullptr) {
      EXPECT_EQ(ParseCount(c.text, c.min, c.max), c.value);
      continue;
    }
    try {
      // Only the exception counts here, so the result is dropped; the 0 in the refused rows is
      // never compared.
      ParseCount(c.text, c.min, c.max);
      ADD_FAILURE() << "accepted";
    } catch (const CountError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Newline, carriage return and tab get their short escapes, other control bytes \x and two
// upper-case hex digits, so 0x1b becomes \x1B. As a backslash is kept single, the result cannot be
// turned back: a real newline and a typed backslash with an n look the same.
TEST(EscapeControls, EveryControlCharacterBecomesAnEscape) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  // clang-format off
  const Case cases[] = {
      {"plain text", "plain text"},
      {"", ""},
      {"two\nlines", "two\\nlines"},
      {"back\rover", "back\\rover"},
      {"a\tb", "a\\tb"},
      {"\x1b[2Jcleared", "\\x1B[2Jcleared"},
      {"nul\0byte"sv, "nul\\x00byte"},
      {"\x01\x1f", "\\x01\\x1F"},
      {"delete\x7f", "delete\\x7F"},
      {"back\\slash", "back\\slash"},  // kept: only control characters change
      {"С новым годом", "С новым годом"},
      {"\xff\x80", "\xff\x80"},  // bytes above ASCII pass as they are
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.text), c.shown) << "'" << c.shown << "'";
}

}  // namespace
}  // namespace newyear
