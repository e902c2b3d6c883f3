// Which texts name a year, and the year next names on a date, the same for
// every program.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/YearText.h"

namespace newyear {
namespace {

TEST(ParseYear, FourDecimalDigitsFrom1000To9999) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> year;
  };
  // clang-format off
  const Case cases[] = {
      {"2000", 2000}, {"2027", 2027}, {"1000", 1000}, {"9999", 9999}, {"1999", 1999},
      {"0999", std::nullopt},   // a leading zero: not a year of four digits
      {"999", std::nullopt},    {"10000", std::nullopt}, {"", std::nullopt},
      {"+2027", std::nullopt},  {"-2027", std::nullopt}, {" 2027", std::nullopt}, {"2027 ", std::nullopt},
      {"20x7", std::nullopt},   {"２０２７", std::nullopt},  // full-width digits are not decimal digits here
      {"2O27", std::nullopt},   {"0x7eb", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ParseYear(c.text), c.year) << "'" << c.text << "'";
  // A string with a NUL inside is not four digits either.
  EXPECT_EQ(ParseYear(std::string("20\0"
                                  "27",
                                  5)),
            std::nullopt);
  EXPECT_EQ(ParseYear(std::string_view("2027", 3)), std::nullopt);
}

// next is the celebrated year, within the four figures the show writes, in
// every program (the renderer from its start date, the window and the page
// from today's).
TEST(YearNamed, NextStaysWithinTheYearsTheShowWrites) {
  struct Case {
    const char* text;
    CalendarDate today;
    std::optional<std::int32_t> year;
  };
  // clang-format off
  const Case cases[] = {
      {"next", {2026, 12, 31}, 2027},
      {"next", {2027, 1, 14}, 2027},
      {"next", {2027, 1, 15}, 2028},
      {"next", {9998, 12, 31}, 9999},
      {"next", {9999, 1, 14}, 9999},
      {"next", {9999, 12, 31}, 9999},  // not 10000, written as 0000
      {"next", {999, 1, 15}, 1000},
      {"next", {998, 12, 31}, 1000},
      {"next", {500, 6, 1}, 1000},     // not 0501
      {"next", {1, 1, 1}, 1000},
      {"next", {0, 1, 1}, 1000},       // not 0000
      {"2000", {9999, 12, 31}, 2000},
      {"Next", {2026, 12, 31}, std::nullopt},
      {"", {2026, 12, 31}, std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(YearNamed(c.text, c.today), c.year)
        << "'" << c.text << "' on " << c.today.year << "-" << c.today.month << "-" << c.today.day;
  }
}

}  // namespace
}  // namespace newyear
