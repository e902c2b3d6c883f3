// Comet launch, flight and retirement.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/sky/Comets.h"
#include "support/BareScene.h"
#include "support/Bodies.h"
#include "support/TestShow.h"

namespace newyear::testing {
namespace {

// What one launch draws, in its order: Random(6), Random(2), Random(160),
// Random(10), then Random(5) until it is not 2.
struct ExpectedLaunch {
  std::int32_t x, y, vx, vy;
  std::uint64_t draws;
};

// The source comes in by value, so the prediction runs ahead on a copy and the caller's source
// still stands where the real launch begins. The calls must keep the order of LaunchComet, and
// even the unused Random(6) has to be drawn to keep the later ones in step.
ExpectedLaunch PredictLaunch(RandomSource source) {
  const std::uint64_t before = source.Draws();
  source.Random(6);
  const int side = source.Random(2);
  const int row = 20 + source.Random(160);
  const int speed = 10 + source.Random(10);
  int vy = 0;
  // Random(5) gives 0 to 4, so a draw of 2 makes vy 0 and is repeated. What remains is -2, -1, 1
  // or 2.
  while ((vy = source.Random(5) - 2) == 0) {}
  // Side 0 starts at x = -5 and flies right, side 1 starts at 325 and flies left. Draws() is a
  // running total, so the count at entry is taken off.
  return {side == 0 ? -5 : 325, row, side == 0 ? speed : -speed, vy, source.Draws() - before};
}

TEST(LaunchComet, DrawsInItsOrderAndStaysInItsRanges) {
  BareScene bare;
  Scene& s = *bare.scene;
  std::set<std::int32_t> vys;
  int retries = 0;
  int fromLeft = 0;
  for (int n = 0; n < 3000; ++n) {
    // The prediction has to come before LaunchComet, which advances s.random; taken afterwards, it
    // would describe the next launch.
    const ExpectedLaunch want = PredictLaunch(s.random);
    const std::uint64_t before = s.random.Draws();
    Body body;
    body.heading = 7;
    body.color = 33;
    LaunchComet(s.random, body);
    ASSERT_EQ(s.random.Draws() - before, want.draws) << "launch " << n;
    ASSERT_TRUE(Extended(body.x) == Extended(want.x)) << "launch " << n;
    ASSERT_TRUE(Extended(body.y) == Extended(want.y)) << "launch " << n;
    ASSERT_TRUE(Extended(body.vx) == Extended(want.vx)) << "launch " << n;
    ASSERT_TRUE(Extended(body.vy) == Extended(want.vy)) << "launch " << n;
    // heading and color play no part for a comet: the launch leaves them.
    ASSERT_TRUE(Extended(body.heading) == Extended(7));
    ASSERT_EQ(body.color, 33);

    ASSERT_TRUE(want.x == -5 || want.x == 325);
    ASSERT_GE(want.y, 20);
    ASSERT_LE(want.y, 179);
    if (want.x == -5) {
      ++fromLeft;
      ASSERT_GE(want.vx, 10);
      ASSERT_LE(want.vx, 19);
    } else {
      ASSERT_GE(want.vx, -19);
      ASSERT_LE(want.vx, -10);
    }
    vys.insert(want.vy);
    // A launch without a retry takes five draws, so the excess is the number of rejected vertical
    // draws: a launch of 7 draws adds 2.
    retries += static_cast<int>(want.draws) - 5;
  }
  EXPECT_EQ(vys, (std::set<std::int32_t>{-2, -1, 1, 2}));
  EXPECT_GT(retries, 0);
  EXPECT_GT(fromLeft, 1000);
  EXPECT_LT(fromLeft, 2000);
}

TEST(LaunchComet, AFirstVerticalDrawOfTwoIsDrawnAgain) {
  // Find a state of the source whose launch meets Random(5) = 2 first.
  int skip = 0;
  // Each round starts a fresh source, passes over skip numbers and then makes the draws of a
  // launch. This relies on a new RandomSource starting in the same state as the one in a new
  // BareScene, and on a draw advancing the state alike whatever its range, which is why Random(1)
  // can stand in for the others.
  for (;; ++skip) {
    RandomSource probe;
    for (int k = 0; k < skip; ++k) probe.Random(1);
    probe.Random(6);
    probe.Random(2);
    probe.Random(160);
    probe.Random(10);
    if (probe.Random(5) == 2) break;
  }
  BareScene bare;
  Scene& s = *bare.scene;
  for (int k = 0; k < skip; ++k) s.random.Random(1);
  RandomSource after = s.random;
  for (int k = 0; k < 5; ++k) after.Random(1);
  std::uint64_t extra = 0;
  int secondVy = 0;
  while ((secondVy = after.Random(5) - 2) == 0) ++extra;

  Body body;
  LaunchComet(s.random, body);
  // The total is skip, the four fixed draws, the rejected one, extra further rejections and the
  // accepted one. If the second vertical draw is 2 as well and the third is not, extra is 1 and
  // the launch takes 7 draws.
  EXPECT_EQ(s.random.Draws(), static_cast<std::uint64_t>(skip) + 6 + extra);
  EXPECT_NE(Trunc(body.vy), 0);
  EXPECT_EQ(Trunc(body.vy), secondVy);
}

struct MoveCase {
  const char* name;
  std::int32_t x, y, vx, vy;
  bool retired;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in its messages,
// where it would otherwise fall back to a dump of the bytes.
void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class MoveBodyBounds : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveBodyBounds, RetiresOnlyStrictlyPastABoundInItsDirection) {
  const MoveCase& c = GetParam();
  BareScene bare;
  Scene& s = *bare.scene;
  s.cometCount = 1;
  // Slots count from 1, so the lone comet is also the last one in use. Retiring it leaves the
  // slot's contents in place, which lets the checks below read its position afterwards.
  s.comets[1] = MakeBody(c.x, c.y, c.vx, c.vy);
  MoveBody(s, 1);
  const Body& b = s.comets[1];
  if (c.retired) {
    EXPECT_EQ(s.cometCount, 0);
    // Not moved in its last call: it keeps the position that failed the test.
    EXPECT_TRUE(Extended(b.x) == Extended(c.x));
    EXPECT_TRUE(Extended(b.y) == Extended(c.y));
  } else {
    EXPECT_EQ(s.cometCount, 1);
    EXPECT_TRUE(Extended(b.x) == Extended(c.x + c.vx));
    EXPECT_TRUE(Extended(b.y) == Extended(c.y + c.vy));
  }
  EXPECT_TRUE(Extended(b.vx) == Extended(c.vx));
  EXPECT_TRUE(Extended(b.vy) == Extended(c.vy));
}

// The bounds are x = 420 and -100 and y = 300 and -100, each tested only for motion towards it.
// The position before the move decides: at 420 with vx = 17 the comet still moves to 437, and a
// call that finds it at 437 retires it. A speed of 0 heads for neither bound, so x = 5000 with vx
// = 0 is kept.
INSTANTIATE_TEST_SUITE_P(Cases, MoveBodyBounds,
                         ::testing::Values(MoveCase{"RightAtExactly420IsMoved", 420, 100, 17, 1, false},
                                           MoveCase{"RightAt437IsRetired", 437, 100, 17, 1, true},
                                           MoveCase{"RightJustPast420IsRetired", 421, 100, 10, -2, true},
                                           MoveCase{"LeftAtExactlyMinus100IsMoved", -100, 100, -17, 1, false},
                                           MoveCase{"LeftAtMinus117IsRetired", -117, 100, -17, 1, true},
                                           MoveCase{"FlyingLeftFarRightIsMoved", 500, 100, -10, 1, false},
                                           MoveCase{"FlyingRightFarLeftIsMoved", -500, 100, 10, 1, false},
                                           MoveCase{"StillHorizontallyIsNeverRetiredSideways", 5000, 100, 0, 1, false},
                                           MoveCase{"DownAtExactly300IsMoved", 100, 300, 10, 2, false},
                                           MoveCase{"DownPast300IsRetired", 100, 301, 10, 2, true},
                                           MoveCase{"UpAtExactlyMinus100IsMoved", 100, -100, 10, -2, false},
                                           MoveCase{"UpPastMinus100IsRetired", 100, -101, 10, -2, true},
                                           MoveCase{"FlyingUpFarBelowIsMoved", 100, 900, 10, -1, false},
                                           MoveCase{"StillVerticallyIsNeverRetiredUpOrDown", 100, -5000, 10, 0, false}),
                         [](const ::testing::TestParamInfo<MoveCase>& p) { return std::string(p.param.name); });

TEST(MoveBody, MovesBeforeRetirementDependOnlyOnSpeed) {
  // A comet of speed v is moved floor(425 / v) + 1 times, from either side.
  const int moves[] = {43, 39, 36, 33, 31, 29, 27, 26, 24, 23};
  // Either way the comet has 425 columns to the bound, from -5 to 420 or from 325 to -100. At
  // speed 10 it has covered 420 after 42 moves, so the 43rd is still made, and the call after that
  // retires it.
  for (int v = 10; v <= 19; ++v) {
    for (const bool fromLeft : {true, false}) {
      BareScene bare;
      Scene& s = *bare.scene;
      s.cometCount = 1;
      s.comets[1] = MakeBody(fromLeft ? -5 : 325, 100, fromLeft ? v : -v, fromLeft ? 2 : -2);
      int moved = 0;
      // The limit of 100 ends the loop should the comet not be retired; the largest count expected
      // is 43.
      while (s.cometCount == 1 && moved < 100) {
        MoveBody(s, 1);
        if (s.cometCount == 1) ++moved;
      }
      EXPECT_EQ(moved, moves[v - 10]) << "speed " << v << (fromLeft ? " from the left" : " from the right");
      // Only the horizontal bounds retire a comet.
      const Extended y = s.comets[1].y;
      // With vy at 2 or -2, 43 moves shift y by 86 at most, from 100 to 186 or to 14, well inside
      // both vertical bounds.
      EXPECT_TRUE(y > Extended(-100) && y < Extended(300));
    }
  }
}

TEST(MoveBody, ACometAtSeventeenReaches420After25MovesAndIsRetiredAfter26) {
  BareScene bare;
  Scene& s = *bare.scene;
  s.cometCount = 1;
  s.comets[1] = MakeBody(-5, 50, 17, 1);
  for (int k = 0; k < 25; ++k) MoveBody(s, 1);
  EXPECT_TRUE(Extended(s.comets[1].x) == Extended(420));
  MoveBody(s, 1);
  EXPECT_TRUE(Extended(s.comets[1].x) == Extended(437));
  EXPECT_EQ(s.cometCount, 1);
  MoveBody(s, 1);
  EXPECT_EQ(s.cometCount, 0);
}

// Retirement inside a real frame, with the comet motion loop.
struct RetireCase {
  const char* name;
  std::int32_t count;
  std::set<std::int32_t> farOff;                     // comets already past the right bound
  std::vector<std::pair<std::int32_t, bool>> after;  // per slot: which comet, moved or not
};

void PrintTo(const RetireCase& c, std::ostream* out) { *out << c.name; }

// Comet 2 starts at (120, 22) with velocity (12, 1), or at x = 432 when far off. The speeds used
// are to the right, so a far comet is retired the first time MoveBody meets it.
Body NumberedComet(std::int32_t n, bool farOff) {
  // Each comet tells its number by its row and speed; far ones sit past x = 420.
  return MakeBody(farOff ? 430 + n : 100 + 10 * n, 20 + n, 10 + n, n % 2 == 0 ? 1 : -1);
}

class RetirementInAFrame : public ::testing::TestWithParam<RetireCase> {};

TEST_P(RetirementInAFrame, RefillsTheSlotFromTheEndAndSkipsTheCopiedComet) {
  const RetireCase& c = GetParam();
  TestShow show;
  show.Start();
  Scene& s = *show.scene;
  // No launches in this frame: both clocks have just been set.
  s.cometTimer = show.platform.TickCount();
  s.launchTimer = show.platform.TickCount();
  s.cometCount = c.count;
  std::vector<Body> original(11);
  for (std::int32_t n = 1; n <= c.count; ++n) {
    original[static_cast<std::size_t>(n)] = NumberedComet(n, c.farOff.count(n) != 0);
    s.comets[n] = original[static_cast<std::size_t>(n)];
  }
  show.Frame();
  ASSERT_EQ(s.cometCount, static_cast<std::int32_t>(c.after.size()));
  for (std::size_t slot = 1; slot <= c.after.size(); ++slot) {
    const auto [n, moved] = c.after[slot - 1];
    Body want = original[static_cast<std::size_t>(n)];
    if (moved) {
      want.x = want.x + want.vx;
      want.y = want.y + want.vy;
    }
    EXPECT_TRUE(SameBody(s.comets[static_cast<std::int32_t>(slot)], want))
        << "slot " << slot << " should hold comet " << n << (moved ? ", moved" : ", not moved");
  }
}

// In Slot2Of4 comet 1 moves, comet 2 is retired, comet 4 is copied into slot 2, and the loop goes
// on to slot 3 without moving comet 4. In BothOfTwo comet 2 is copied into slot 1, the count falls
// to 1 and the loop ends, so comet 2 stays for now although it is past the bound itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetirementInAFrame,
    ::testing::Values(RetireCase{"Slot2Of4", 4, {2}, {{1, true}, {4, false}, {3, true}}},
                      RetireCase{"Slot1Of3", 3, {1}, {{3, false}, {2, true}}},
                      RetireCase{"LastSlotOnlyLowersTheCount", 3, {3}, {{1, true}, {2, true}}},
                      RetireCase{"CopiedCometPastTheBoundWaitsForTheNextFrame", 3, {1, 3}, {{3, false}, {2, true}}},
                      RetireCase{"BothOfTwo", 2, {1, 2}, {{2, false}}}, RetireCase{"TheOnlyComet", 1, {1}, {}},
                      RetireCase{"NoneRetire", 3, {}, {{1, true}, {2, true}, {3, true}}}),
    [](const ::testing::TestParamInfo<RetireCase>& p) { return std::string(p.param.name); });

TEST(RetirementInAFrame, LastSlotKeepsItsStaleComet) {
  TestShow show;
  show.Start();
  Scene& s = *show.scene;
  s.cometTimer = show.platform.TickCount();
  s.launchTimer = show.platform.TickCount();
  s.cometCount = 3;
  for (std::int32_t n = 1; n <= 3; ++n) s.comets[n] = NumberedComet(n, n == 3);
  const Body third = s.comets[3];
  show.Frame();
  EXPECT_EQ(s.cometCount, 2);
  EXPECT_TRUE(SameBody(s.comets[3], third));
}

TEST(RetirementInAFrame, CopiedCometIsRetiredInTheNextFrame) {
  TestShow show;
  show.Start();
  Scene& s = *show.scene;
  // Two frames run here, so both clocks are set five ticks ahead to keep a launch from changing
  // the count in between.
  s.cometTimer = show.platform.TickCount() + 5;
  s.launchTimer = show.platform.TickCount() + 5;
  s.cometCount = 3;
  // Comets 1 and 3 are past the bound. The first frame retires 1, puts 3 in slot 1 and moves 2;
  // the second retires 3 and copies 2 from slot 2 into slot 1.
  for (std::int32_t n = 1; n <= 3; ++n) s.comets[n] = NumberedComet(n, n != 2);
  Body second = NumberedComet(2, false);
  show.Frame();
  ASSERT_EQ(s.cometCount, 2);
  show.Frame();
  // Comet 3 went from slot 1; comet 2 was copied into slot 1 and not moved in that frame.
  ASSERT_EQ(s.cometCount, 1);
  second.x = second.x + second.vx;
  second.y = second.y + second.vy;
  EXPECT_TRUE(SameBody(s.comets[1], second));
}

TEST(CometLaunchInAFrame, TenCometsBlockTheLaunchButNotItsDraw) {
  TestShow show;
  show.Start();
  Scene& s = *show.scene;
  s.cometTimer = -30;  // long past the threshold
  s.cometCount = 10;
  for (std::int32_t n = 1; n <= 10; ++n) s.comets[n] = MakeBody(100 + 10 * n, 50 + n, 1, 1);
  // A copy to run ahead on: one Random(5), drawn even with no room for a launch, and 81 calls of
  // Random(2) for each of the ten tails, 811 draws in all.
  RandomSource predicted = s.random;
  predicted.Random(5);
  for (int k = 0; k < 10 * 81; ++k) predicted.Random(2);
  show.Frame();
  // Frame 1: Random(5) and ten tails, nothing else; no launch and the timer kept.
  EXPECT_EQ(s.random.State(), predicted.State());
  EXPECT_EQ(s.cometTimer, -30);
  EXPECT_EQ(s.cometCount, 10);

  s.comets[5].x = 430;  // past the right bound: retired in the next motion step
  // The launch check comes before the motion step, so it still sees ten comets and leaves the
  // timer alone, although the frame ends with nine.
  show.Frame();
  EXPECT_EQ(s.cometCount, 9);
  EXPECT_EQ(s.cometTimer, -30);
  // The threshold is long met: the next frame launches at once.
  show.Frame();
  EXPECT_EQ(s.cometCount, 10);
  EXPECT_EQ(s.cometTimer, 2);
}

// The integer move of whole-numbered bodies against the move as it reads,
// stored sum by stored sum, over bodies whole and not, near the integer
// path's limit and beyond it.
TEST(AddVelocity, MatchesThePlainMoveForEveryKindOfBody) {
  // Negative zero has its own entry because an integer cannot carry its sign. The last three
  // entries are not whole.
  std::vector<Extended> places = {Extended(0),
                                  -Extended(0),
                                  Extended(-5),
                                  Extended(325),
                                  Extended(420),
                                  Extended(-100),
                                  Extended(1 << 29),
                                  Extended((1 << 30) - 1),
                                  Extended(1 << 30),
                                  -Extended((1 << 30) - 1),
                                  Extended(-(1 << 30)),
                                  Extended(1) + constants::kTenth,
                                  constants::kThreeHalfPi,
                                  Extended(250) + constants::kTwentieth * Extended(-3)};
  std::vector<Extended> speeds = {Extended(0),
                                  Extended(1),
                                  Extended(-1),
                                  Extended(19),
                                  Extended(-19),
                                  Extended(25),
                                  Extended((1 << 30) - 1),
                                  Extended(1 << 30),
                                  constants::kTenth,
                                  -constants::kTwentieth};
  for (const Extended x : places) {
    for (const Extended vx : speeds) {
      // The picks go by position, so a new entry in the middle of either list would change them.
      // They pair whole axes with fractional ones while keeping the run to 14 * 10 * 4 * 3 = 1680
      // bodies.
      for (const Extended y : {places[2], places[11], places[7], places[9]}) {
        for (const Extended vy : {speeds[2], speeds[6], speeds[8]}) {
          Body fast = MakeBody(x, y, vx, vy);
          Body plain = fast;
          // Each result is the next step's input, so a body can reach the limit on the way: 2^30 -
          // 1 with speed 1 stands at 2^30 after one step.
          for (int step = 0; step < 3; ++step) {
            AddVelocity(fast);
            AddVelocityPlain(plain);
            ASSERT_TRUE(SameBody(fast, plain)) << x.ToDouble() << " " << vx.ToDouble() << " " << y.ToDouble() << " "
                                               << vy.ToDouble() << " step " << step;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace newyear::testing
