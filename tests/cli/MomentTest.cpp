// Moments and years on the command line in the user's words, and --year next
// with the date given by the test, never read from the machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cli/CommandLine.h"
#include "cli/Moment.h"
#include "cli/YearOption.h"

namespace newyear {
namespace {

// Each refusal in one line that names the option and its text.
TEST(MomentRefusalLine, SaysEachReasonInOneLine) {
  // One reason for a refusal and a part of the wording that only that reason should give.
  struct Case {
    MomentRefusal why;
    const char* says;
  };
  for (const Case& c : {Case{MomentRefusal::kNotAMoment, "a time is HH:MM"}, Case{MomentRefusal::kPassed, "has passed"},
                        Case{MomentRefusal::kSkipped, "the local clock skips that time"},
                        Case{MomentRefusal::kTooFarAhead, "more than a year ahead"}}) {
    // The option and text are the same for all reasons, so the lines differ only after the "--at
    // 00:00: " they must begin with.
    const std::string line = MomentRefusalLine("--at", "00:00", c.why);
    EXPECT_EQ(line.rfind("--at 00:00: ", 0), 0U) << line;
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
}

// A date and the year that "next" means on it.
struct Celebrated {
  CalendarDate today;
  std::int32_t year;
};

// Up to 14 January "next" is still the year that has just begun, from the 15th the one after:
// 2027-01-14 gives 2027 and 2027-01-15 gives 2028. The result is held within 1000 to 9999, so the
// last day of 9999 stays at 9999 and a date in 500 gives 1000.
TEST(ChosenYear, NextFollowsTheDateGivenOnBothSidesOfTheFirstAndFourteenthOfJanuary) {
  for (const Celebrated& c :
       {Celebrated{{2026, 12, 31}, 2027}, Celebrated{{2026, 12, 1}, 2027}, Celebrated{{2026, 6, 15}, 2027},
        Celebrated{{2027, 1, 1}, 2027}, Celebrated{{2027, 1, 14}, 2027}, Celebrated{{2027, 1, 15}, 2028},
        Celebrated{{2027, 2, 1}, 2028}, Celebrated{{2026, 1, 14}, 2026}, Celebrated{{2026, 1, 15}, 2027},
        Celebrated{{9999, 12, 31}, 9999}, Celebrated{{500, 6, 1}, 1000}}) {  // within the years the show writes
    EXPECT_EQ(ChosenYear("next", c.today), c.year) << c.today.year << "-" << c.today.month << "-" << c.today.day;
  }
  // On this date "next" would be 2027; an empty text gives 2000 instead, and a year in digits is
  // taken as written.
  EXPECT_EQ(ChosenYear("", {2026, 12, 31}), 2000);
  EXPECT_EQ(ChosenYear("2000", {2026, 12, 31}), 2000);
  EXPECT_EQ(ChosenYear("1999", {2026, 12, 31}), 1999);
}

// The option keeps the user's own text, so "next" is stored as the word and becomes a year only in
// ChosenYear. Both limits, 1000 and 9999, are accepted. The word must match exactly: a capital
// letter or a trailing space is refused.
TEST(YearOption, TakesNextAndRefusesTheRestInOneLine) {
  for (const char* text : {"next", "2027", "1000", "9999"}) {
    CLI::App app;
    std::string year;
    AddYearOption(app, year);
    const char* argv[] = {"p", "--year", text};
    EXPECT_NO_THROW(app.parse(3, argv)) << text;
    EXPECT_EQ(year, text);
  }
  for (const char* text : {"Next", "next ", "nxt", "999", "10000", "", "last"}) {
    CLI::App app;
    std::string year;
    AddYearOption(app, year);
    const char* argv[] = {"p", "--year", text};
    try {
      app.parse(3, argv);
      ADD_FAILURE() << "took '" << text << "'";
    } catch (const CLI::ParseError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("or 'next', not '" + std::string(text) + "'"), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace newyear
