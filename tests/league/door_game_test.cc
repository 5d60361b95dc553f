// A league game as callers play it: the real door on two member boards,
// the exchange between their visits, the mailer stand-in carrying packets
// through the hub.
#include <gtest/gtest.h>

#include "tests/league/league_fixture.h"

namespace {

class LeagueThroughTheDoor : public lt::LeagueTest {
 protected:
  void SetUp() override {
    LeagueTest::SetUp();
    for (lt::Node* n : {&hub_, &a_, &b_}) {
      WriteLeagueFile(*n);
      th::Config cfg;
      cfg.ascii_bulletin = "BULL.ASC";
      th::WriteConfig(n->Data(), cfg);
    }
  }
  // One visit of `caller` to the door of board `n`.
  std::string Visit(const lt::Node& n, const std::string& caller, const std::string& keys) {
    th::WriteDoor32(n.Data() + "/DOOR32.SYS", caller);
    th::Result r = th::RunDoor(n.Data(), "\r\r" + keys);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
  }
};

TEST_F(LeagueThroughTheDoor, AnnBeginsOnHerBoardBobJoinsAndWinsFromHis) {
  std::string out = Visit(a_, "ANN", "B\rO\r" + games::kFleetKeys + "\rG\r");
  Settle();
  out = Visit(b_, "BOB", "J\r\r" + games::kFleetKeys + "\r\rG\r");
  EXPECT_NE(out.find("Join League Game [ 101 ] against (ANN of ANNS) [Y]/N/Q ? "), std::string::npos) << out;
  // Until the next exchange his join is on its way.
  out = Visit(b_, "BOB", "G\r");
  EXPECT_NE(out.find("Waiting for the network in league game: 101, that's it."), std::string::npos) << out;
  Settle();
  out = Visit(a_, "ANN", "M\r101\rL\rWelcome, Bob\r9j\r\rG\r");
  EXPECT_NE(out.find("Yo! It's your move in league game: 101, that's it."), std::string::npos) << out;
  Settle();
  std::string shots;
  for (const std::string& at : games::FleetHoles()) shots += at + "\r\r";
  out = Visit(b_, "BOB", "M\r101\rN\r" + shots + "\r\r\rG\r");
  EXPECT_NE(out.find("Here is a message from ANN"), std::string::npos) << out;
  EXPECT_NE(out.find("Welcome, Bob"), std::string::npos);
  EXPECT_NE(out.find("Congratulations!  You just sunk all of ANN"), std::string::npos) << out;
  Settle();
  ExpectAgreement();
  // The bulletins of every board show the result, with the boards.
  for (lt::Node* n : {&hub_, &a_, &b_}) {
    Visit(*n, "SAM", "Q\r");
    EXPECT_NE(th::ReadFile(n->Data() + "/BULL.ASC").find("BOB (BOBS) sank all of ANN (ANNS)'s Broadsides on "),
              std::string::npos)
        << n->Name;
  }
}

}  // namespace

namespace {

// The exchange runs while a door holds a league game for a turn (on
// Windows its turn lock stays open the whole turn, and the league's files
// are replaced under a reader's feet): it brings the game's news and
// finishes, and the caller's turn is saved after it.
TEST_F(LeagueThroughTheDoor, AnExchangeWhileADoorHoldsTheGameForATurnLosesNothing) {
  Visit(a_, "ANN", "B\rO\r" + games::kFleetKeys + "\rG\r");
  Settle();
  Visit(b_, "BOB", "J\r\r" + games::kFleetKeys + "\r\rG\r");
  Settle();
  std::vector<league::ListEntry> list;
  At(a_, [&] { return league::ReadList(&list); });
  ASSERT_EQ(list.size(), 1u);
  const league::GameId id = list[0].Id;

  th::WriteDoor32(a_.Data() + "/DOOR32.SYS", "ANN");
  th::Child door({th::SalvoBin(), "DOOR32.SYS"}, a_.Data(), {{"SALVO_TEST_NOW", th::kTestNow}});
  door.Write("\r\rM\r101\r9j\r");
  ASSERT_TRUE(door.WaitFor("Missed that one, ANN!")) << door.output();
  // BOB's word reaches ANN's board, and its files are written again, while
  // her door holds the game.
  EXPECT_EQ(Act(b_, id, {lt::Message(1, "Hurry up, Ann")}), 1u);
  Settle();
  door.Write("\rQ\r");
  door.CloseInput();
  EXPECT_EQ(door.Wait(), 0) << door.output();
  Settle();
  ExpectAgreement();
  for (lt::Node* n : {&hub_, &a_, &b_}) {
    const GameRecord r = RecordOn(*n, id);
    EXPECT_EQ(r.GuessCount, 1) << n->Name;
    EXPECT_EQ(r.Shots1[10][10], 6) << n->Name;  // her miss at 9j
    EXPECT_EQ(r.MessageFor1, "Hurry up, Ann") << n->Name;
    EXPECT_EQ(r.GameStatus, 2) << n->Name;
  }
  EXPECT_TRUE(lt::g_errors.empty());
}

TEST_F(LeagueThroughTheDoor, OfTwoCallersJoiningAtOnceTheLaterIsToldAtHisNextVisit) {
  Visit(a_, "ANN", "B\rO\r" + games::kFleetKeys + "\rG\r");
  Settle();
  // BOB on his board and HAL on the hub join before either join has reached
  // ANN's board, the game's home.
  Visit(b_, "BOB", "J\r\r" + games::kFleetKeys + "\r\rG\r");
  Visit(hub_, "HAL", "J\r\r" + games::kFleetKeys + "\r\rG\r");
  Settle();
  ExpectAgreement();
  const std::string bob = Visit(b_, "BOB", "G\r"), hal = Visit(hub_, "HAL", "G\r");
  const std::string told = "another player took the seat first; your fleet was not placed";
  EXPECT_NE((bob + hal).find(told), std::string::npos) << bob << hal;
  EXPECT_TRUE((bob.find(told) == std::string::npos) != (hal.find(told) == std::string::npos));
  // Told once; the winner of the race has his move to wait for.
  EXPECT_EQ((Visit(b_, "BOB", "G\r") + Visit(hub_, "HAL", "G\r")).find(told), std::string::npos);
}

}  // namespace
