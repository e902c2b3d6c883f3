// Times as the programs read them and the moments they name, across the whole
// calendar the options take, with the date and the time zone given by the
// test, never read from the machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include "text/CalendarCycles.h"
#include "text/LocalClock.h"
#include "text/Moment.h"

namespace newyear {
namespace {

// Every case in a zone of its own, Berlin's (with summer time, so that its
// skipped hour is there to test) unless it says another.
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
  static std::int64_t Local(const char* text) { return LocalSeconds(ParseMoment(text).value().at).value(); }

 private:
  std::optional<std::string> saved_ = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

TEST(ParseMoment, TakesTheFourFormsAndNothingElse) {
  struct Case {
    const char* text;
    bool ok;
  };
  for (const Case& c : {Case{"00:00", true},
                        Case{"23:59", true},
                        Case{"23:59:59", true},
                        Case{"07:05:09", true},
                        Case{"2027-01-01T00:00", true},
                        Case{"2028-02-29T12:00:30", true},
                        Case{"0000-01-01T00:00", true},
                        Case{"0000-02-29T00:00", true},  // 0 is a leap year
                        Case{"9999-12-31T23:59:59", true},
                        Case{"1900-02-29T00:00", false},
                        Case{"2000-02-29T00:00", true},
                        Case{"24:00", false},
                        Case{"12:60", false},
                        Case{"12:00:60", false},
                        Case{"0:00", false},
                        Case{"12:5", false},
                        Case{"12.00", false},
                        Case{" 12:00", false},
                        Case{"12:00 ", false},
                        Case{"", false},
                        Case{"+1:00", false},
                        Case{"2027-02-29T00:00", false},
                        Case{"2027-13-01T00:00", false},
                        Case{"2027-01-00T00:00", false},
                        Case{"2027-01-01 00:00", false},
                        Case{"2027-01-01", false},
                        Case{"2027-01-01T24:00", false},
                        Case{"+2027-01-01T00:00", false},
                        Case{"10000-01-01T00:00", false},
                        Case{"2027-01-01T00:00Z", false},
                        Case{"midnight", false}}) {
    EXPECT_EQ(ParseMoment(c.text).has_value(), c.ok) << c.text;
  }
  const MomentText m = *ParseMoment("2027-01-02T03:04:05");
  EXPECT_TRUE(m.dated);
  EXPECT_EQ(m.at, (DateTime{2027, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(ParseMoment("23:59").value().dated);
}

struct Resolve {
  const char* now;   // local date and time
  const char* text;  // --at
  const char* when;  // the local moment expected, or nullptr for a refusal
  MomentRefusal refusal = MomentRefusal::kNone;
  const char* zone = "Europe/Berlin";
};

void PrintTo(const Resolve& c, std::ostream* out) { *out << c.text << " at " << c.now << " in " << c.zone; }

class ResolveMomentCase : public InZone, public ::testing::WithParamInterface<Resolve> {};

TEST_P(ResolveMomentCase, GivesTheNextSuchMomentOrWhyNot) {
  const Resolve& c = GetParam();
  Use(c.zone);
  const ResolvedMoment resolved = ResolveMoment(c.text, WallTime{Local(c.now), 500000000});
  EXPECT_EQ(resolved.refusal, c.refusal);
  if (c.when == nullptr) {
    EXPECT_FALSE(resolved.seconds.has_value());
  } else {
    ASSERT_TRUE(resolved.seconds.has_value());
    EXPECT_EQ(*resolved.seconds, Local(c.when));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ResolveMomentCase,
    ::testing::Values(
        Resolve{"2026-12-31T23:59:00", "00:00", "2027-01-01T00:00"},
        Resolve{"2026-12-31T20:00:00", "23:30", "2026-12-31T23:30"},
        Resolve{"2026-12-31T23:59:00", "23:58", "2027-01-01T23:58"},  // passed today: tomorrow's
        Resolve{"2026-12-31T23:59:00", "23:59", "2027-01-01T23:59"},  // half a second past it
        Resolve{"2026-12-31T23:59:00", "23:59:01", "2026-12-31T23:59:01"},
        Resolve{"2026-02-28T12:00:00", "00:00", "2026-03-01T00:00"},
        Resolve{"2028-02-28T12:00:00", "00:00", "2028-02-29T00:00"},
        Resolve{"2026-12-31T23:59:00", "2027-01-01T00:00", "2027-01-01T00:00"},
        Resolve{"2026-12-31T23:59:00", "2026-12-31T23:58:59", nullptr, MomentRefusal::kPassed},
        Resolve{"2026-12-31T23:59:00", "2020-01-01T00:00", nullptr, MomentRefusal::kPassed},
        Resolve{"2026-12-31T23:59:00", "1500-06-01T12:00", nullptr, MomentRefusal::kPassed},  // 527 years back
        Resolve{"2026-12-31T23:59:00", "0000-01-01T00:00", nullptr, MomentRefusal::kPassed},
        Resolve{"2026-12-31T23:59:00", "2028-01-02T00:00", nullptr, MomentRefusal::kTooFarAhead},
        Resolve{"2026-03-28T12:00:00", "02:30", "2026-03-30T02:30"},  // 29 March skips 02:00..03:00
        Resolve{"2026-03-28T12:00:00", "2026-03-29T02:30", nullptr, MomentRefusal::kSkipped},
        Resolve{"2026-12-31T23:59:00", "25:00", nullptr, MomentRefusal::kNotAMoment},
        Resolve{"2026-12-31T23:59:00", "", nullptr, MomentRefusal::kNotAMoment},
        // Samoa left out 30 December 2011: that day is skipped whole, and its time of day comes the day after.
        Resolve{"2011-12-29T00:00:00", "2011-12-30T12:00", nullptr, MomentRefusal::kSkipped, "Pacific/Apia"},
        Resolve{"2011-12-29T20:00:00", "12:00", "2011-12-31T12:00", MomentRefusal::kNone, "Pacific/Apia"},
        // Beyond the 64-bit nanosecond count (1677 to 2262) and to both ends of the years taken.
        Resolve{"2300-06-01T00:00:00", "2300-06-01T00:10", "2300-06-01T00:10"},
        Resolve{"2262-04-11T23:40:00", "00:00", "2262-04-12T00:00"},
        Resolve{"2300-12-31T23:59:00", "00:00", "2301-01-01T00:00"},
        Resolve{"1677-09-21T00:00:00", "00:10", "1677-09-21T00:10"},
        Resolve{"0000-01-01T00:00:00", "0000-01-01T00:00:30", "0000-01-01T00:00:30"},
        Resolve{"0000-02-28T12:00:00", "00:00", "0000-02-29T00:00"},
        Resolve{"9999-12-31T12:00:00", "9999-12-31T23:59:59", "9999-12-31T23:59:59"},
        Resolve{"9999-12-30T23:59:00", "00:00", "9999-12-31T00:00"}));

// A time of day after the last day of 9999 is the first moment of the year
// 10000, which no date and time spells: seconds after now, then.
TEST_F(InZone, ATimeOfDayPastTheLastDayOf9999) {
  const std::int64_t now = Local("9999-12-31T23:59:00");
  EXPECT_EQ(ResolveMoment("00:00", WallTime{now, 0}).seconds, now + 60);
  EXPECT_EQ(LocalDateAt(now + 60).year, 10000);
}

TEST_F(InZone, MomentsFollowTheTimeZone) {
  const WallTime now{Local("2026-12-31T20:00:00"), 0};
  const std::int64_t berlin = ResolveMoment("2027-01-01T00:00", now).seconds.value();
  Use("Asia/Tokyo");
  constexpr std::int64_t kEightHours = std::int64_t{8} * 3600;
  const std::int64_t tokyo = ResolveMoment("2027-01-01T00:00", WallTime{now.seconds - kEightHours, 0}).seconds.value();
  EXPECT_EQ(berlin - tokyo, kEightHours);
}

TEST_F(InZone, LocalDatesAcrossTheCalendar) {
  for (const char* text : {"0000-01-01T00:00", "1583-10-15T12:00", "1677-09-21T00:00", "2262-04-11T23:47:16",
                           "2300-06-01T12:00", "9999-12-31T23:59:59"}) {
    const DateTime at = ParseMoment(text).value().at;
    const CalendarDate date = LocalDateAt(Local(text));
    EXPECT_EQ(date.year * 10000 + date.month * 100 + date.day, at.year * 10000 + at.month * 100 + at.day) << text;
  }
}

// A local clock that knows only the years from some year on (Windows' from
// 1601), taken through whole 400-year cycles, gives for every year what the
// C library gives directly: across the calendar in a zone of a fixed offset,
// and in one with summer time by weekday rules (which the C library follows
// from 1970 on) through the same skipped and doubled hours.
TEST_F(InZone, AClockOfLaterYearsThroughCyclesGivesEveryYear) {
  struct Case {
    const char* zone;
    std::int32_t firstYear;  // the first the clock knows
    const char* local;
  };
  constexpr const char* kFixed = "XST-5:30";
  constexpr const char* kSummer = "CET-1CEST,M3.5.0,M10.5.0/3";
  // clang-format off
  const Case cases[] = {
      {kFixed, 1602, "0000-01-01T00:00"},     {kFixed, 1602, "0000-02-29T12:00"},
      {kFixed, 1602, "0400-12-31T23:59:59"},  {kFixed, 1602, "1500-06-01T12:00"},
      {kFixed, 1602, "1601-12-31T23:59:59"},  {kFixed, 1602, "1602-01-01T00:00"},
      {kFixed, 1602, "9999-12-31T23:59:59"},  {kSummer, 2401, "1972-02-29T12:00"},
      {kSummer, 2401, "2027-03-28T01:59:59"}, {kSummer, 2401, "2027-03-28T02:30"},
      {kSummer, 2401, "2027-03-28T03:00"},    {kSummer, 2401, "2027-07-01T12:00"},
      {kSummer, 2401, "2027-10-31T02:30"},    {kSummer, 2401, "2400-12-31T23:59:59"},
  };
  // clang-format on
  for (const Case& c : cases) {
    Use(c.zone);
    const std::int32_t first = c.firstYear;
    const std::int64_t firstSeconds = LocalClockSeconds(DateTime{first, 1, 1, 0, 0, 0}).value();
    const auto laterYears = [first](const DateTime& local) -> std::optional<std::int64_t> {
      if (local.year < first) return std::nullopt;
      return LocalClockSeconds(local);
    };
    const auto laterMoments = [firstSeconds](std::int64_t seconds) -> std::optional<DateTime> {
      if (seconds < firstSeconds) return std::nullopt;
      return LocalDateTimeAt(seconds);
    };
    const DateTime local = ParseMoment(c.local).value().at;
    const std::optional<std::int64_t> direct = LocalClockSeconds(local);
    ASSERT_TRUE(direct.has_value()) << c.local;
    EXPECT_EQ(SecondsThroughCycles(local, first, laterYears), direct) << c.local << " in " << c.zone;
    for (const std::int64_t seconds : {*direct - 1, *direct, *direct + 3600}) {
      EXPECT_TRUE(LocalThroughCycles(seconds, firstSeconds, laterMoments) == LocalDateTimeAt(seconds))
          << c.local << " in " << c.zone << ", " << seconds - *direct << " s on";
    }
  }
}

TEST(NanosecondsUntil, CountsFromTheWallTimeToTheSecond) {
  EXPECT_EQ(NanosecondsUntil(WallTime{100, 250000000}, 101), 750000000);
  EXPECT_EQ(NanosecondsUntil(WallTime{100, 0}, 100), 0);
  EXPECT_EQ(NanosecondsUntil(WallTime{100, 1}, 100), -1);
  // Far beyond 2262 on both sides: only the difference is in nanoseconds.
  constexpr std::int64_t kYear9999 = 253402297140;
  EXPECT_EQ(NanosecondsUntil(WallTime{kYear9999, 0}, kYear9999 + 600), 600000000000);
}

}  // namespace
}  // namespace newyear
