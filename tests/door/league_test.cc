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
  // The game at place `i` of the board's league list.
  league::GameId Listed(size_t i) {
    th::InFolder in(node_.dir.path());
    std::vector<league::ListEntry> list;
    league::ReadList(&list);
    return i < list.size() ? list[i].Id : league::GameId{};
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

// A board in a league numbers its own games as any board does; the league's
// follow from 101 in three columns, as wide as the local ones up to 99.
TEST_F(LeagueLists, OwnRowsAreNumberedAsWithoutALeague) {
  League();
  door_test::WriteHundredGames(node_.dir.path());
  th::Result r = node_.Run(door_test::kHundredGamesKeys);
  EXPECT_EQ(r.status, 0);
  for (const std::string& row : door_test::HundredGamesRows()) EXPECT_NE(r.out.find(row), std::string::npos) << row;
  EXPECT_NE(r.out.find("\r\n101 ALICE                         Play me - I dare you!        ---    0\r\n"),
            std::string::npos)
      << r.out;
}

TEST_F(LeagueLists, WithoutALeagueFileTheLeagueIsNotShown) {
  th::Result r = node_.Run("\r\rL\r\rG\r");
  EXPECT_EQ(r.out.find("league game"), std::string::npos);
  EXPECT_EQ(r.out.find("101 "), std::string::npos);
  EXPECT_NE(r.out.find("Gee!  It's not your move in any of our games today.\r\n\r\n\r\n[Hit a key]"),
            std::string::npos);
}

}  // namespace

namespace {

// The number the door's lists give a league game: its place in the list.
int NumberOf(const std::string& dir, const std::string& player1, const std::string& next) {
  th::InFolder in(dir);
  std::vector<league::ListEntry> list;
  league::ReadList(&list);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].Player1 == player1 && list[i].Next == next) return 101 + static_cast<int>(i);
  }
  return 0;
}

std::string LogOf(const std::string& dir, const league::GameId& id) {
  return th::ReadFile(dir + "/LEAGUE/" + league::GameStem(id) + ".LOG");
}

TEST_F(LeagueLists, ACallerBeginsALeagueGameAndTheBoardsOwnFilesStayAsTheyWere) {
  League();
  const std::string index = th::ReadFile(node_.dir / "SALVO.NDX");
  th::Result r = node_.Run("\r\rB\rO\r" + games::kFleetKeys + "\rG\r");
  EXPECT_NE(r.out.find("A [L]ocal game, or a league game with callers of [O]ther boards (L/o) ? "),
            std::string::npos);
  EXPECT_EQ(th::ReadFile(node_.dir / "SALVO.NDX"), index);
  EXPECT_FALSE(th::FileExists(node_.dir / "SALVO.001"));
  std::vector<league::ListEntry> list;
  {
    th::InFolder in(node_.dir.path());
    league::ReadList(&list);
  }
  ASSERT_EQ(list.size(), 5u);
  int waiting = 0;
  for (const auto& e : list) waiting += e.Player1 == "ALICE" && e.Next == "---" && e.Short1 == "ANNS";
  EXPECT_EQ(waiting, 2);
  // Without a league file, B asks nothing.
  std::remove((node_.dir / "SALVO.NET").c_str());
  r = node_.Run("\r\rB\r" + games::kFleetKeys + "\rG\r");
  EXPECT_EQ(r.out.find("league game"), std::string::npos);
  EXPECT_TRUE(th::FileExists(node_.dir / "SALVO.002"));
}

TEST_F(LeagueLists, ACallerJoinsAGameBegunOnAnotherBoard) {
  League();
  // Game 104 already has her join on its way; BOB's other game is offered.
  {
    th::InFolder in(node_.dir.path());
    league::GameId g;
    ASSERT_EQ(league::BeginGame(TestBoard(3, "BOBS"), "BOB", league_games::FleetText(), &g), kOk);
    // The list as her board writes it, with her join on its way.
    size_t taken;
    ASSERT_EQ(league::Act(TestBoard(2, "ANNS"), g, {}, &taken), kOk);
  }
  th::Result r = node_.Run("\r\rJ\r\r" + games::kFleetKeys + "\rG\r");
  EXPECT_EQ(r.out.find("against (ALICE of ANNS)"), std::string::npos) << "her own game is not offered";
  EXPECT_NE(r.out.find("Join League Game [ 105 ] against (BOB of BOBS) [Y]/N/Q ? "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Your fleet will reach the league with the next exchange."), std::string::npos);
  EXPECT_NE(th::ReadFile(node_.dir / "LEAGUE/PENDING").find("JOIN =ALICE 1:100/2 =ANNS"), std::string::npos);
}

TEST_F(LeagueLists, ATurnInALeagueGameGoesToTheLeagueAsItsEvents) {
  League();
  const int number = NumberOf(node_.dir.path(), "ALICE", "PL1");
  ASSERT_EQ(number, 102);
  const league::GameId id = Listed(1);
  // A hit, another shot for it, a miss, a message, then leave.
  th::Result r = node_.Run("\r\rM\r102\r0a\r\r9j\rL\rYour move, Carol\r\rG\r");
  EXPECT_NE(r.out.find("Since you just got a hit you get another guess!"), std::string::npos) << r.out;
  const std::string log = LogOf(node_.dir.path(), id);
  EXPECT_NE(log.find("SHOT 1 0A"), std::string::npos) << log;
  EXPECT_NE(log.find("SHOT 1 9J"), std::string::npos);
  EXPECT_NE(log.find("MSG 2 =Your%20move,%20Carol"), std::string::npos);
  // Her turn has passed: the next visit is told so, and the list agrees.
  r = node_.Run("\r\rM\r102\r5e\r\rL\r\rG\r");
  EXPECT_NE(r.out.find("Sorry bud..but it's not your turn!"), std::string::npos);
  EXPECT_NE(r.out.find("102 ALICE                         CAROL                        PL2    2"),
            std::string::npos);
  // BOB's game against the other ALICE is not hers.
  r = node_.Run("\r\rM\r103\rG\r");
  EXPECT_NE(r.out.find("You are not a player in this game!"), std::string::npos);
  r = node_.Run("\r\rV\rL\r102\r\rG\r");
  EXPECT_NE(r.out.find("Game [ 104 ] is (BOB of BOBS) vs. (ALICE of ANNS)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CAROL"), std::string::npos);
  EXPECT_EQ(r.out.find("missing or damaged"), std::string::npos);
}

// The league takes what the caller did, not the record he leaves: a
// message left again as it stands sends nothing, one taken back sends the
// empty message, and each counts once.
TEST_F(LeagueLists, AMessageLeftAgainAsItStandsIsNotSentTwice) {
  League();
  const league::GameId id = Listed(1);
  th::Result r = node_.Run("\r\rM\r102\rL\rAhoy Carol\rL\rAhoy Carol\rL\r\rL\r\r\rG\r");
  EXPECT_EQ(games::Count(r.out, "Your message will be seen by your opponent when he/she plays next."), 4) << r.out;
  const std::string log = LogOf(node_.dir.path(), id);
  EXPECT_EQ(games::Count(log, "MSG 2 =Ahoy%20Carol\n"), 1) << log;
  EXPECT_EQ(games::Count(log, "MSG 2 =\n"), 1) << log;
  EXPECT_EQ(games::Count(log, " MSG "), 2) << log;
}

TEST_F(LeagueLists, ACallerCutOffAfterAShotKeepsIt) {
  League();
  const league::GameId id = Listed(1);
  th::Result r = node_.Run("\r\rM\r102\r0a\r");  // the line drops at the extra shot's pause
  EXPECT_NE(r.out.find("You just got a hit"), std::string::npos) << r.out;
  EXPECT_NE(LogOf(node_.dir.path(), id).find("SHOT 1 0A"), std::string::npos);
}

}  // namespace
