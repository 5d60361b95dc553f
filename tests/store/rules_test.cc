// The rules of the game on the record alone, as the door's turns and the
// league's replay both apply them.
#include <gtest/gtest.h>

#include <string>

#include "store/rules.h"
#include "tests/support/games.h"

namespace {

const std::string kWhen = "03-07-26 14:05";

GameRecord TwoToMove() {
  GameRecord g = games::Joined("ALICE", "BOB");
  g.GameStatus = kTwoToMove;
  return g;
}

GameRecord GivenUp(GameRecord g) {
  GiveUpGame(g, 1);
  return g;
}

TEST(Rules, AShotMissesHitsOrWinsAndTheTurnPassesOnlyOnAMiss) {
  struct Case {
    const char* what;
    GameRecord game;
    int seat;
    const char* at;
    Shot want;
    int16_t status;        // GameStatus after it
    int16_t target_cell;   // the other fleet's cell after it
    int16_t holes_left;    // of the other fleet
  };
  const Case cases[] = {
      {"player one misses", games::Joined("ALICE", "BOB"), 1, "9j", Shot::Miss, kTwoToMove, kWater, 14},
      {"player two misses", TwoToMove(), 2, "1a", Shot::Miss, kOneToMove, kWater, 14},
      {"player one hits and keeps the turn", games::Joined("ALICE", "BOB"), 1, "6e", Shot::Hit, kOneToMove, kHit, 13},
      {"player two hits player one's fleet", TwoToMove(), 2, "0b", Shot::Hit, kTwoToMove, kHit, 13},
      {"the last hole wins", games::NearlyWon("ALICE", "BOB"), 1, "6e", Shot::Won, kGameEnded, kHit, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameRecord g = c.game;
    int row = 0, col = 0;
    ASSERT_TRUE(ParseCoordinate(c.at, &row, &col));
    const int16_t guesses = g.GuessCount;
    EXPECT_EQ(ShotAt(g, c.seat, row, col, kWhen), c.want);
    EXPECT_EQ(g.GameStatus, c.status);
    EXPECT_EQ(g.GameOver, c.want == Shot::Won ? 1 : 0);
    EXPECT_EQ(ShotsOf(g, c.seat)[row][col], c.want == Shot::Miss ? kMiss : kHit);
    // A miss is never marked in the other player's waters.
    EXPECT_EQ(FleetOf(g, OtherSeat(c.seat))[row][col], c.target_cell);
    EXPECT_EQ(HolesLeftOf(g, OtherSeat(c.seat)), c.holes_left);
    EXPECT_EQ(HolesLeftOf(g, c.seat), 14);
    EXPECT_EQ(g.GuessCount, guesses + 1);
    EXPECT_EQ(g.LastPlayed, kWhen);
  }
}

TEST(Rules, ARefusedShotChangesNothing) {
  GameRecord g = games::Joined("ALICE", "BOB");
  ASSERT_EQ(ShotAt(g, 1, 2, 1, kWhen), Shot::Miss);  // 1a: player two's fleet is not there
  g.GameStatus = kOneToMove;
  ASSERT_EQ(ShotAt(g, 1, 7, 5, kWhen), Shot::Hit);   // 6e
  const std::string before = games::RecordBytes(g);
  struct Case {
    const char* what;
    int row, col;
  } cases[] = {{"a miss called again", 2, 1}, {"a hit called again", 7, 5}, {"below the board", 11, 1},
               {"left of it", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShotAt(g, 1, c.row, c.col, "12-31-99 23:59"), Shot::Refused);
    EXPECT_EQ(games::RecordBytes(g), before);
  }
}

TEST(Rules, WhoMayJoinShootAndGiveUp) {
  struct Case {
    const char* what;
    GameRecord game;
    bool join, one_shoots, two_shoots, one_gives_up, two_gives_up;
  };
  const Case cases[] = {
      {"waiting for player two", games::Waiting("ALICE"), true, false, false, true, false},
      {"player one to move", games::Joined("ALICE", "BOB"), false, true, false, true, true},
      {"player two to move", TwoToMove(), false, false, true, true, true},
      {"given up", GivenUp(games::Joined("ALICE", "BOB")), false, false, false, false, false},
      {"given up before anyone joined", GivenUp(games::Waiting("ALICE")), false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MayJoin(c.game), c.join);
    EXPECT_EQ(MayShoot(c.game, 1), c.one_shoots);
    EXPECT_EQ(MayShoot(c.game, 2), c.two_shoots);
    EXPECT_EQ(MayGiveUp(c.game, 1), c.one_gives_up);
    EXPECT_EQ(MayGiveUp(c.game, 2), c.two_gives_up);
  }
  GameRecord g = games::Waiting("ALICE");
  TakeSecondSeat(g, "BOB", kWhen);
  EXPECT_EQ(g.Player2Name, "BOB");
  EXPECT_EQ(g.LastPlayed, kWhen);
  EXPECT_TRUE(MayShoot(g, 1));
  EXPECT_FALSE(MayJoin(g));
}

TEST(Rules, AGiveUpEndsTheGameAndTheOtherSeatWinsByDefault) {
  struct Case {
    const char* what;
    GameRecord game;
    int seat;
    Outcome want;
    const char* line;  // with the winner and the loser named
  };
  const Case cases[] = {
      {"player one gives up", games::Joined("ALICE", "BOB"), 1, Outcome::TwoByDefault,
       "BOB won the game Vs. ALICE by default on 03-07-2026"},
      {"player two gives up", TwoToMove(), 2, Outcome::OneByDefault,
       "ALICE won the game Vs. BOB by default on 03-07-2026"},
      {"nobody had joined", games::Waiting("ALICE"), 1, Outcome::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameRecord g = c.game;
    const Outcome o = GiveUpGame(g, c.seat);
    EXPECT_EQ(o, c.want);
    EXPECT_EQ(g.GameOver, 1);
    EXPECT_EQ(g.GameStatus, kGameEnded);
    if (o == Outcome::None) continue;
    const int won = WinnerSeat(o);
    EXPECT_EQ(won, OtherSeat(c.seat));
    EXPECT_EQ(ResultLine(o, PlayerName(g, won), PlayerName(g, c.seat), "03-07-2026"), c.line);
  }
  EXPECT_EQ(WinnerSeat(SankBy(1)), 1);
  EXPECT_EQ(WinnerSeat(SankBy(2)), 2);
  EXPECT_EQ(ResultLine(SankBy(2), "BOB (BOBS)", "ALICE (ANNS)", "12-20-2026"),
            "BOB (BOBS) sank all of ALICE (ANNS)'s Broadsides on 12-20-2026");
}

TEST(Rules, AMessageWaitsForItsSeatUntilShown) {
  GameRecord g = games::Joined("ALICE", "BOB");
  EXPECT_FALSE(MessageWaiting(g, 2));
  EXPECT_TRUE(SetMessage(g, 2, "Fair winds"));
  EXPECT_EQ(g.MessageFor2, "Fair winds");
  EXPECT_EQ(g.MessageFor1, "**");
  EXPECT_FALSE(SetMessage(g, 2, "Fair winds")) << "the same text again changes nothing";
  EXPECT_TRUE(MessageWaiting(g, 2));
  EXPECT_FALSE(MessageWaiting(g, 1));
  MessageShown(g, 2);
  EXPECT_EQ(g.MessageFor2, "**");
  // Two characters or fewer are never shown; an empty text takes a message back.
  SetMessage(g, 1, "ok");
  EXPECT_FALSE(MessageWaiting(g, 1));
  EXPECT_TRUE(SetMessage(g, 1, ""));
  EXPECT_EQ(g.MessageFor1, "**");
  EXPECT_FALSE(SetMessage(g, 1, ""));
}

}  // namespace
