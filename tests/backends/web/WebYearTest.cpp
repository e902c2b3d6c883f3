// The year a page greets: its address's year, or the coming New Year's by the
// visitor's date.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "backends/web/WebYear.h"

namespace newyear {
namespace {

struct PageYearCase {
  std::optional<std::string> parameter;
  CalendarDate today;
  std::optional<std::int32_t> year;
};

TEST(WebYear, TheAddressYearOrTheComingNewYears) {
  // clang-format off
  const PageYearCase cases[] = {
      {std::nullopt, {2026, 12, 31}, 2027},  // New Year's Eve
      {std::nullopt, {2027, 1, 1}, 2027},    // the year just begun...
      {std::nullopt, {2027, 1, 14}, 2027},
      {std::nullopt, {2027, 1, 15}, 2028},   // ...until the fourteenth
      {std::nullopt, {2026, 7, 1}, 2027},
      {std::nullopt, {9999, 12, 31}, 9999},  // no five-digit year to greet
      {std::nullopt, {999, 3, 1}, 1000},
      {"next", {2026, 12, 31}, 2027},
      {"next", {2030, 1, 10}, 2030},
      {"2000", {2026, 12, 31}, 2000},        // the show as it always was
      {"1987", {2026, 12, 31}, 1987},
      {"Next", {2026, 12, 31}, std::nullopt},
      {"", {2026, 12, 31}, std::nullopt},
      {"0999", {2026, 12, 31}, std::nullopt},
      {"20271", {2026, 12, 31}, std::nullopt},
  };
  // clang-format on
  for (const PageYearCase& c : cases) {
    const std::optional<std::string_view> parameter =
        c.parameter ? std::optional<std::string_view>(*c.parameter) : std::nullopt;
    EXPECT_EQ(PageYear(parameter, c.today), c.year) << (c.parameter ? *c.parameter : "(none)") << " on " << c.today.year
                                                    << "-" << c.today.month << "-" << c.today.day;
  }
}

}  // namespace
}  // namespace newyear
