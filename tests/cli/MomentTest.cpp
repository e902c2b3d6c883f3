// Times on the command line, the tick a moment falls in, and --year next, with
// the date and the time zone given by the test, never read from the machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include "cli/CommandLine.h"
#include "cli/Moment.h"
#include "cli/YearOption.h"
#include "machine/Ticks.h"

namespace newyear {
namespace {

constexpr std::int64_t kNs = 1000000000;

// Every case in one zone with summer time, so that its skipped hour is there to test.
class InZone : public ::testing::Test {
 protected:
  void SetUp() override { Use("Europe/Berlin"); }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void Use(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  // Seconds since the epoch of a local date and time.
  static std::int64_t Local(const char* text) { return LocalSeconds(*ParseMoment(text)).value(); }

 private:
  std::optional<std::string> saved_ = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

TEST(ParseMoment, TakesTheFourFormsAndNothingElse) {
  struct Case {
    const char* text;
    bool ok;
  };
  for (const Case& c : {Case{"00:00", true}, Case{"23:59", true}, Case{"23:59:59", true}, Case{"07:05:09", true},
                        Case{"2027-01-01T00:00", true}, Case{"2028-02-29T12:00:30", true}, Case{"24:00", false},
                        Case{"12:60", false}, Case{"12:00:60", false}, Case{"0:00", false}, Case{"12:5", false},
                        Case{"12.00", false}, Case{" 12:00", false}, Case{"12:00 ", false}, Case{"", false},
                        Case{"2027-02-29T00:00", false}, Case{"2027-13-01T00:00", false},
                        Case{"2027-01-00T00:00", false}, Case{"2027-01-01 00:00", false}, Case{"2027-01-01", false},
                        Case{"2027-01-01T24:00", false}, Case{"+2027-01-01T00:00", false},
                        Case{"2027-01-01T00:00Z", false}, Case{"midnight", false}}) {
    EXPECT_EQ(ParseMoment(c.text).has_value(), c.ok) << c.text;
  }
  const MomentText m = *ParseMoment("2027-01-02T03:04:05");
  EXPECT_TRUE(m.dated);
  EXPECT_EQ(m.year * 10000 + m.month * 100 + m.day, 20270102);
  EXPECT_EQ(m.hour * 10000 + m.minute * 100 + m.second, 30405);
  EXPECT_FALSE(ParseMoment("23:59").value().dated);
}

struct Resolve {
  const char* now;   // local date and time
  const char* text;  // --at
  const char* when;  // the local moment expected, or nullptr for a refusal
  const char* refusal = "";
};

void PrintTo(const Resolve& c, std::ostream* out) { *out << c.text << " at " << c.now; }

class ResolveMomentCase : public InZone, public ::testing::WithParamInterface<Resolve> {};

TEST_P(ResolveMomentCase, GivesTheNextSuchMomentOrOneLineWhy) {
  const Resolve& c = GetParam();
  const ResolvedMoment resolved = ResolveMoment("--at", c.text, Local(c.now) * kNs + kNs / 2);
  if (c.when == nullptr) {
    EXPECT_FALSE(resolved.seconds.has_value());
    EXPECT_NE(resolved.refusal.find(c.refusal), std::string::npos) << resolved.refusal;
    EXPECT_EQ(resolved.refusal.find('\n'), std::string::npos);
    EXPECT_EQ(resolved.refusal.rfind(std::string("--at ") + c.text, 0), 0U) << resolved.refusal;
  } else {
    ASSERT_TRUE(resolved.seconds.has_value()) << resolved.refusal;
    EXPECT_EQ(*resolved.seconds, Local(c.when));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ResolveMomentCase,
    ::testing::Values(
        Resolve{"2026-12-31T23:59:00", "00:00", "2027-01-01T00:00"},
        Resolve{"2026-12-31T20:00:00", "23:30", "2026-12-31T23:30"},
        Resolve{"2026-12-31T23:59:00", "23:58", "2027-01-01T23:58"},   // passed today: tomorrow's
        Resolve{"2026-12-31T23:59:00", "23:59", "2027-01-01T23:59"},   // half a second past it
        Resolve{"2026-12-31T23:59:00", "23:59:01", "2026-12-31T23:59:01"},
        Resolve{"2026-02-28T12:00:00", "00:00", "2026-03-01T00:00"},
        Resolve{"2026-12-31T23:59:00", "2027-01-01T00:00", "2027-01-01T00:00"},
        Resolve{"2026-12-31T23:59:00", "2026-12-31T23:58:59", nullptr, "has passed"},
        Resolve{"2026-12-31T23:59:00", "2020-01-01T00:00", nullptr, "has passed"},
        Resolve{"2026-12-31T23:59:00", "2028-01-02T00:00", nullptr, "more than a year ahead"},
        Resolve{"2026-03-28T12:00:00", "02:30", "2026-03-30T02:30"},  // 29 March skips 02:00..03:00
        Resolve{"2026-03-28T12:00:00", "2026-03-29T02:30", nullptr, "skips"},
        Resolve{"2026-12-31T23:59:00", "25:00", nullptr, "a time is HH:MM"}));

TEST_F(InZone, MomentsFollowTheTimeZone) {
  const std::int64_t now = Local("2026-12-31T20:00:00") * kNs;
  const std::int64_t berlin = ResolveMoment("--at", "2027-01-01T00:00", now).seconds.value();
  Use("Asia/Tokyo");
  const std::int64_t tokyo = ResolveMoment("--at", "2027-01-01T00:00", now - std::int64_t{8} * 3600 * kNs).seconds.value();
  EXPECT_EQ(berlin - tokyo, 8 * 3600);
}

struct Celebrated {
  CalendarDate today;
  std::int32_t year;
};

TEST(ChosenYear, NextFollowsTheDateGivenOnBothSidesOfTheFirstAndFourteenthOfJanuary) {
  for (const Celebrated& c :
       {Celebrated{{2026, 12, 31}, 2027}, Celebrated{{2026, 12, 1}, 2027}, Celebrated{{2026, 6, 15}, 2027},
        Celebrated{{2027, 1, 1}, 2027}, Celebrated{{2027, 1, 14}, 2027}, Celebrated{{2027, 1, 15}, 2028},
        Celebrated{{2027, 2, 1}, 2028}, Celebrated{{2026, 1, 14}, 2026}, Celebrated{{2026, 1, 15}, 2027}}) {
    EXPECT_EQ(ChosenYear("next", c.today), c.year) << c.today.year << "-" << c.today.month << "-" << c.today.day;
  }
  EXPECT_EQ(ChosenYear("", {2026, 12, 31}), 2000);
  EXPECT_EQ(ChosenYear("2000", {2026, 12, 31}), 2000);
  EXPECT_EQ(ChosenYear("1999", {2026, 12, 31}), 1999);
}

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
