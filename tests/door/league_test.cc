// League games in the door's lists: the status search at log-on and the
// game list, next to the board's own games, each with its players' boards.
#include <gtest/gtest.h>

#include <string>

#include "league/league.h"
#include "platform/rterror.h"
#include "tests/door/door_fixture.h"
#include "tests/support/league_games.h"

namespace {

using league_games::JoinAs;
using league_games::TestBoard;

// Four league games as ALICE's board (ANNS) holds them: hers waiting for a
// player (101); hers against CAROL of her board, her move (102); BOB's
// against the other ALICE, of BOBS (103); BOB's, which she has just joined
// from here (104, her join on its way to BOBS).
class LeagueLists : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorHandler(nullptr);
    th::InFolder in(node_.dir.path());
    const league::LeagueConfig anns = TestBoard(2, "ANNS"), bobs = TestBoard(3, "BOBS");
    league::GameId g;
    size_t taken;
    ASSERT_EQ(league::BeginGame(anns, "ALICE", league_games::FleetText(), &g), kOk);
    ASSERT_EQ(league::BeginGame(anns, "ALICE", league_games::FleetText(), &g), kOk);
    ASSERT_EQ(league::Act(anns, g, {JoinAs("CAROL", anns)}, &taken), kOk);
    ASSERT_EQ(league::BeginGame(bobs, "BOB", league_games::FleetText(), &g), kOk);
    ASSERT_EQ(league::Act(bobs, g, {JoinAs("ALICE", bobs)}, &taken), kOk);
    ASSERT_EQ(league::BeginGame(bobs, "BOB", league_games::FleetText(), &g), kOk);
    ASSERT_EQ(league::Act(anns, g, {JoinAs("ALICE", anns)}, &taken), kOk);
    ASSERT_EQ(taken, 1u);
    door_test::WriteIndex(node_.dir.path(), {{"ALICE", "DAVE", "PL2", " 3"}});
  }
  void League() {
    th::WriteFile(node_.dir / "SALVO.NET",
                  "League TESTLG\nAddress 1:100/2\nBoard ANNS\nHub 1:100/1\nOutbound out\nInbound in\n");
  }
  door_test::Node node_;
};

TEST_F(LeagueLists, LogOnTellsTheCallerOfHisLeagueGames) {
  League();
  th::Result r = node_.Run("\r\rG\r");
  EXPECT_NE(r.out.find("Gee!  It's not your move in any of our games today.\r\n\r\n\r\n"
                       "Yo! It's your move in league game: 102, that's it.\r\n"
                       "Waiting for the network in league game: 104, that's it.\r\n"
                       "These league games need a Player to get going: 101 (ANNS), and that's it.\r\n"
                       "\r\n[Hit a key]"),
            std::string::npos)
      << r.out;
}

TEST_F(LeagueLists, TheListShowsLeagueGamesAfterTheBoardsOwnWithTheirBoards) {
  League();
  th::Result r = node_.Run("\r\rL\r\rG\r");
  const std::string rows =
      "  1 ALICE                         DAVE                         PL2     3\r\n"
      "101 ALICE                         Play me - I dare you!        ---    0\r\n"
      "    of ANNS\r\n"
      "102 ALICE                         CAROL                        PL1    0\r\n"
      "    of ANNS                       of ANNS\r\n"
      "103 BOB                           ALICE                        PL1    0\r\n"
      "    of BOBS                       of BOBS\r\n"
      "104 BOB                           ALICE                        PL1    0\r\n"
      "    of BOBS                       of ANNS                   waiting for network\r\n";
  EXPECT_NE(r.out.find(rows), std::string::npos) << r.out;
}

TEST_F(LeagueLists, WithoutALeagueFileTheLeagueIsNotShown) {
  th::Result r = node_.Run("\r\rL\r\rG\r");
  EXPECT_EQ(r.out.find("league game"), std::string::npos);
  EXPECT_EQ(r.out.find("101 "), std::string::npos);
  EXPECT_NE(r.out.find("Gee!  It's not your move in any of our games today.\r\n\r\n\r\n[Hit a key]"),
            std::string::npos);
}

}  // namespace
