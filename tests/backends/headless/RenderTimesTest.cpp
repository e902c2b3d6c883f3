// newyear-render's clock of the day: --start-time names tick 0, --at the
// moment the number is to be complete, --year next goes by the start's date.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include "backends/headless/RenderOptions.h"
#include "core/show/NumberTiming.h"

namespace newyear {
namespace {

// SetUp runs before each test, so a zone that an earlier test left in TZ is gone again; tzset
// makes the C library take the new value.
class RenderTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Moscow", 1);
    tzset();
  }
  // Plans a run from the three time options without rendering anything; the frame count and the
  // raw output are only there to make the request complete. An empty string stands for an option
  // not given. The fixed default for today keeps the results the same on whatever day the tests
  // run.
  static PlannedOutputs Plan(const std::string& start, const std::string& at, const std::string& year,
                             CalendarDate today = {2026, 6, 1}) {
    RenderOptions options;
    options.frames = 10;
    options.Output(OutputKind::kRaw) = "/dev/null";
    options.startTime = start;
    options.at = at;
    options.year = year;
    return PlanOutputs(options, today);
  }
};

// One row: the options as typed, and what the plan and the cue must make of them.
struct Cue {
  const char* start;
  const char* at;
  const char* year;
  // 2000 where no year is asked for; "next" stays within four digits, so the last evening of 9999
  // still gives 9999 and the year 0 gives 1000.
  std::int32_t chosenYear;
  std::int32_t restartTick;  // the number complete 57 ticks later for these years (54 for 1234 and 1000, 61 for 8888)
};

// GoogleTest finds this overload by its argument's type and names a failing row with it, instead
// of dumping the struct's bytes.
void PrintTo(const Cue& c, std::ostream* out) { *out << c.year << " from " << c.start << " at " << c.at; }

class RenderCue : public RenderTimes, public ::testing::WithParamInterface<Cue> {};

TEST_P(RenderCue, StartsTheCycleSoThatTheNumberIsCompleteOnTheTickOfTheMoment) {
  const Cue& c = GetParam();
  const PlannedOutputs planned = Plan(c.start, c.at, c.year);
  ASSERT_TRUE(planned.plan.has_value()) << planned.usageError;
  EXPECT_EQ(planned.plan->range.year, c.chosenYear);
  ASSERT_TRUE(planned.plan->range.numberAtNs.has_value());
  const std::int64_t ns = *planned.plan->range.numberAtNs;
  // The clock handed to NumberCue is fixed at the planned moment, so the call gives one definite
  // tick. A minute ahead, the moment falls on tick 1093 and the cycle restarts at 1093 - 57 =
  // 1036. Two seconds ahead it falls on tick 37, less than the 57 needed, and the answer is 0
  // rather than -20.
  EXPECT_EQ(NumberCue(c.chosenYear, [ns] { return ns; })(), c.restartTick);
}

// 60 s are 1092.39 ticks: the first tick at or after midnight is 1093.
INSTANTIATE_TEST_SUITE_P(
    Moments, RenderCue,
    ::testing::Values(Cue{"2026-12-31T23:59:00", "00:00", "next", 2027, 1093 - 57},
                      Cue{"2026-12-31T23:59:00", "2027-01-01T00:00", "2027", 2027, 1093 - 57},
                      Cue{"2026-12-31T23:59:00", "00:00", "", 2000, 1093 - 57},
                      Cue{"2026-12-31T23:59:00", "00:00", "1234", 1234, 1093 - 54},
                      Cue{"2026-12-31T23:59:00", "00:00", "8888", 8888, 1093 - 61},
                      Cue{"2026-12-31T23:00:00", "00:00:00", "next", 2027, 65544 - 57},  // 3600 s: 65543.4 ticks
                      Cue{"2027-01-01T00:00:00", "00:00", "next", 2027, 0},              // that very moment: at once
                      Cue{"2026-12-31T23:59:58", "00:00", "next", 2027, 0},              // 37 ticks ahead: at once
                      Cue{"2026-12-31T23:59:56", "00:00", "next", 2027, 73 - 57},        // 4 s: 72.8 ticks
                      // Past the 64-bit nanosecond count (1677 to 2262), and at both ends of the years taken.
                      Cue{"2300-06-01T00:00:00", "2300-06-01T00:10", "", 2000, 10924 - 57},  // 10923.9 ticks
                      Cue{"2262-04-11T23:40:00", "00:00", "", 2000, 21848 - 57},             // 21847.8
                      Cue{"2300-12-31T23:59:00", "00:00", "next", 2301, 1093 - 57},
                      Cue{"9999-12-31T23:59:00", "00:00", "next", 9999, 1093 - 57},
                      Cue{"0000-01-01T00:00:00", "00:00:04", "next", 1000, 73 - 54}));

// Up to 14 January "next" still means the year just begun, from the 15th the one after. value()
// throws if a plan was refused, which fails the test.
TEST_F(RenderTimes, YearNextGoesByTheStartDateOrElseToday) {
  EXPECT_EQ(Plan("2027-01-14T23:59:59", "", "next").plan.value().range.year, 2027);
  // This row shows that the start's date wins: the default today, 1 June 2026, would give 2027.
  EXPECT_EQ(Plan("2027-01-15T00:00:00", "", "next").plan.value().range.year, 2028);
  EXPECT_EQ(Plan("", "", "next", {2026, 12, 31}).plan.value().range.year, 2027);
  EXPECT_EQ(Plan("", "", "next", {2027, 1, 14}).plan.value().range.year, 2027);
  EXPECT_EQ(Plan("", "", "next", {2027, 1, 15}).plan.value().range.year, 2028);
  EXPECT_FALSE(Plan("", "", "").plan.value().range.numberAtNs.has_value());
  EXPECT_EQ(Plan("", "", "").plan.value().range.year, 2000);
}

TEST_F(RenderTimes, RefusesAnAtWithoutAStartAMomentPassedAndASkippedStart) {
  struct Refused {
    const char* start;
    const char* at;
    const char* says;
    // Rows that leave the zone out get Moscow; only the Samoan one names its own.
    const char* zone = "Europe/Moscow";
  };
  // A full date in --at is taken as it stands, so one second before the start is already past,
  // while a bare 00:00 means the next midnight. In Moscow the clocks went from 02:00 straight to
  // 03:00 on 28 March 2010, so 02:30 never showed on them.
  for (const Refused& r :
       {Refused{"", "00:00", "--at needs --start-time"},
        Refused{"2026-12-31T23:59:00", "2026-12-31T23:58:59", "has passed"},
        Refused{"2026-12-31T23:59:00", "24:00", "a time is HH:MM"},
        Refused{"2026-12-31T23:59:00", "2028-06-01T00:00", "more than a year ahead"},
        Refused{"2010-03-28T02:30", "", "--start-time 2010-03-28T02:30: the local clock skips"},
        // A day Samoa left out, not only an hour.
        Refused{"2011-12-30T12:00", "", "--start-time 2011-12-30T12:00: the local clock skips", "Pacific/Apia"}}) {
    // The zone must be in place before Plan turns local times into moments.
    setenv("TZ", r.zone, 1);
    tzset();
    const PlannedOutputs planned = Plan(r.start, r.at, "");
    EXPECT_FALSE(planned.plan.has_value()) << r.at;
    // Only a part of the message is compared, so its remaining words may change freely.
    EXPECT_NE(planned.usageError.find(r.says), std::string::npos) << planned.usageError;
  }
}

}  // namespace
}  // namespace newyear
