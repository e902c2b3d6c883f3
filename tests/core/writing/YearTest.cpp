// The year celebrated on a date, and the digits each writer gets.
#include <gtest/gtest.h>

#include "core/writing/Year.h"

namespace newyear::testing {
namespace {

// The table pins both sides of the turn: 14 January 2027 still gives 2027, and the 15th already
// gives 2028.
TEST(Year, CelebratedYearTurnsAfterTheFourteenthOfJanuary) {
  struct Case {
    CalendarDate today;
    std::int32_t year;
  };
  // clang-format off
  const Case cases[] = {
      {{2026, 12, 24}, 2027}, {{2026, 12, 31}, 2027}, {{2027, 1, 1}, 2027},  {{2027, 1, 14}, 2027},
      {{2027, 1, 15}, 2028},  {{2027, 2, 1}, 2028},   {{2027, 6, 30}, 2028}, {{1999, 12, 31}, 2000},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The date is streamed into the message because the loop runs on after a failure, and the row
    // would otherwise be unknown.
    EXPECT_EQ(CelebratedYear(c.today), c.year) << c.today.year << "-" << c.today.month << "-" << c.today.day;
  }
}

TEST(Year, DigitsFromTheFirst) {
  // Zeros must keep their places, since DigitOf in the writer tests indexes this array by place
  // minus one.
  EXPECT_EQ(YearDigits(2000), (std::array<std::int32_t, 4>{2, 0, 0, 0}));
  EXPECT_EQ(YearDigits(2027), (std::array<std::int32_t, 4>{2, 0, 2, 7}));
  EXPECT_EQ(YearDigits(1234), (std::array<std::int32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(YearDigits(9870), (std::array<std::int32_t, 4>{9, 8, 7, 0}));
}

}  // namespace
}  // namespace newyear::testing
