// League games across three boards, packets carried by the mailer
// stand-in: a whole game, the network's faults, the races the home
// decides, and what a hostile packet may not do.
#include <gtest/gtest.h>

#include "tests/league/league_fixture.h"

namespace {

using league::Kind;
using lt::Fate;

class LeagueExchange : public lt::LeagueTest {};

TEST_F(LeagueExchange, GameBegunOnOneBoardIsWonFromAnotherAndRetiredEverywhere) {
  league::GameId id = PlayToWin();
  ExpectAgreement();
  GameRecord r = RecordOn(hub_, id);
  EXPECT_EQ(r.Player1Name, "ANN");
  EXPECT_EQ(r.Player2Name, "BOB");
  EXPECT_EQ(r.GameOver, 1);
  EXPECT_EQ(r.GameStatus, 4);
  EXPECT_EQ(r.HolesLeft1, 0);
  EXPECT_EQ(r.GuessCount, 15);
  EXPECT_EQ(r.MessageFor1, "Thanks, Ann");
  EXPECT_EQ(r.MessageFor2, "**");
  const std::string hall = th::ReadFile(b_.Data() + "/SALVONET.HOF");
  EXPECT_NE(hall.find("BOB (BOBS) sank all of ANN (ANNS)'s Broadsides on "), std::string::npos)
      << hall;

  std::vector<league::ListEntry> list;
  At(b_, [&] { return league::ReadList(&list); });
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Next, "W-2");
  EXPECT_EQ(list[0].Short1, "ANNS");
  EXPECT_EQ(list[0].Short2, "BOBS");

  // Only the home retires; the others follow.
  int retired = 0;
  EXPECT_EQ(At(b_, [&] { return league::Maintain(b_.Cfg, &retired); }), kOk);
  EXPECT_EQ(retired, 0);
  EXPECT_EQ(At(a_, [&] { return league::Maintain(a_.Cfg, &retired); }), kOk);
  EXPECT_EQ(retired, 1);
  Settle();
  ExpectAgreement();
  for (lt::Node* n : {&hub_, &a_, &b_}) {
    EXPECT_FALSE(th::FileExists(n->Data() + "/LEAGUE/" + league::GameStem(id) + ".GAM")) << n->Name;
    EXPECT_FALSE(th::FileExists(n->Data() + "/LEAGUE/" + league::GameStem(id) + ".LOG")) << n->Name;
    EXPECT_EQ(th::ReadFile(n->Data() + "/LEAGUE/LIST"), "");
    EXPECT_EQ(th::ReadFile(n->Data() + "/SALVONET.HOF"), hall);
  }
  EXPECT_TRUE(lt::g_errors.empty());
}

TEST_F(LeagueExchange, FaultsOfTheNetworkChangeNoOutcome) {
  struct Case {
    const char* what;
    Fate fate;
  } cases[] = {
      {"deleted", Fate::Drop},     {"duplicated", Fate::Twice}, {"truncated", Fate::Truncate},
      {"corrupted", Fate::Corrupt}, {"reordered", Fate::Later},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every third packet meets the fault, whoever sends it.
    lt::FateOf fate = [&](const std::string&, const std::string&, int n) {
      return n % 3 == 1 ? c.fate : Fate::Deliver;
    };
    league::GameId id = Begin(a_, "ANN");
    Settle(fate);
    EXPECT_EQ(Act(b_, id, {lt::JoinAs("BOB", b_.Cfg)}), 1u);
    Settle(fate);
    EXPECT_EQ(Act(a_, id, {lt::Message(2, std::string("Fair winds: ") + c.what), lt::Shot(1, "9j")}), 2u);
    Settle(fate);
    std::vector<league::Event> shots;
    for (const std::string& at : games::FleetHoles()) shots.push_back(lt::Shot(2, at));
    EXPECT_EQ(Act(b_, id, shots), shots.size());
    Settle(fate);
    ExpectAgreement();
    EXPECT_EQ(RecordOn(a_, id).HolesLeft1, 0);
  }
  // Five games, five results, each once on every board.
  EXPECT_EQ(th::Lines(th::ReadFile(a_.Data() + "/LEAGUE/RESULTS")).size(), 5u);
}

TEST_F(LeagueExchange, MemberAwayForTheWholeGameCatchesUp) {
  const std::set<std::string> away = {"b"};
  league::GameId id = Begin(a_, "ANN");
  Settle(nullptr, away);
  EXPECT_EQ(Act(hub_, id, {lt::JoinAs("HAL", hub_.Cfg)}), 1u);
  Settle(nullptr, away);
  EXPECT_EQ(Act(a_, id, {lt::Shot(1, "9j")}), 1u);
  Settle(nullptr, away);
  std::vector<league::Event> shots;
  for (const std::string& at : games::FleetHoles()) shots.push_back(lt::Shot(2, at));
  EXPECT_EQ(Act(hub_, id, shots), shots.size());
  Settle(nullptr, away);
  int retired;
  At(a_, [&] { return league::Maintain(a_.Cfg, &retired); });
  Settle(nullptr, away);
  // The hub keeps the game until the away board holds its retirement.
  EXPECT_TRUE(th::FileExists(hub_.Data() + "/LEAGUE/" + league::GameStem(id) + ".LOG"));
  Settle();
  ExpectAgreement();
  EXPECT_NE(th::ReadFile(b_.Data() + "/SALVONET.HOF").find("HAL (HUB) sank all of ANN (ANNS)"),
            std::string::npos);
  EXPECT_FALSE(th::FileExists(hub_.Data() + "/LEAGUE/" + league::GameStem(id) + ".LOG"));
}

TEST_F(LeagueExchange, TwoBoardsJoiningOneGameGetOneWinnerAndTheOtherIsTold) {
  league::GameId id = Begin(a_, "ANN");
  Settle();
  // Both see the seat free and take it on their own board at once.
  EXPECT_EQ(Act(b_, id, {lt::JoinAs("BOB", b_.Cfg)}), 1u);
  EXPECT_EQ(Act(hub_, id, {lt::JoinAs("HAL", hub_.Cfg)}), 1u);
  EXPECT_EQ(RecordOn(b_, id).Player2Name, "BOB");
  EXPECT_EQ(RecordOn(hub_, id).Player2Name, "HAL");
  Settle();
  ExpectAgreement();
  const std::string seated = RecordOn(a_, id).Player2Name;
  ASSERT_TRUE(seated == "BOB" || seated == "HAL") << seated;
  const lt::Node& loser = seated == "BOB" ? hub_ : b_;
  const std::string loser_name = seated == "BOB" ? "HAL" : "BOB";
  std::vector<std::string> notices;
  EXPECT_EQ(At(loser, [&] { return league::TakeNotices(loser_name, &notices); }), kOk);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("another player took the seat first"), std::string::npos);
  At(loser, [&] { return league::TakeNotices(loser_name, &notices); });
  EXPECT_TRUE(notices.empty());  // told once
}

TEST_F(LeagueExchange, GiveUpCrossingShotsAndMessagesCrossingAreSettledByTheHome) {
  league::GameId id = Begin(a_, "ANN");
  Settle();
  Act(b_, id, {lt::JoinAs("BOB", b_.Cfg)});
  Settle();
  Act(a_, id, {lt::Shot(1, "9j")});
  Settle();
  // Bob fires (a hit, then a miss) while Ann gives up on the home board;
  // both leave a message at the same time.
  EXPECT_EQ(Act(b_, id, {lt::Message(1, "Here I come"), lt::Shot(2, "0a"), lt::Shot(2, "9a")}), 3u);
  EXPECT_EQ(RecordOn(b_, id).HolesLeft1, 13);  // his hit shows at once
  EXPECT_EQ(Act(a_, id, {lt::Message(2, "I'm off"), lt::Simple(Kind::GiveUp, 1)}), 2u);
  Settle();
  ExpectAgreement();
  GameRecord r = RecordOn(b_, id);
  EXPECT_EQ(r.GameOver, 1);
  EXPECT_EQ(r.HolesLeft1, 14);  // the shots came too late
  EXPECT_EQ(r.MessageFor1, "Here I come");
  EXPECT_EQ(r.MessageFor2, "I'm off");
  EXPECT_NE(th::ReadFile(hub_.Data() + "/SALVONET.HOF")
                .find("BOB (BOBS) won the game Vs. ANN (ANNS) by default on "),
            std::string::npos);
  std::vector<std::string> notices;
  At(b_, [&] { return league::TakeNotices("BOB", &notices); });
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(LeagueExchange, ActionsThatDoNotFitAreNotTaken) {
  league::GameId id = Begin(a_, "ANN");
  Settle();
  // The same name on the home board is the same player: no seat for him.
  EXPECT_EQ(Act(a_, id, {lt::JoinAs("ANN", a_.Cfg)}), 0u);
  // The same name on another board is another player.
  EXPECT_EQ(Act(b_, id, {lt::JoinAs("ANN", b_.Cfg)}), 1u);
  Settle();
  // Not his turn; a cell twice; a board acting for the other seat.
  EXPECT_EQ(Act(b_, id, {lt::Shot(2, "0a")}), 0u);
  EXPECT_EQ(Act(a_, id, {lt::Shot(1, "0a"), lt::Shot(1, "0a")}), 1u);
  EXPECT_EQ(Act(b_, id, {lt::Shot(1, "0b")}), 0u);
  Settle();
  ExpectAgreement();
  EXPECT_EQ(RecordOn(hub_, id).GuessCount, 1);
}

TEST_F(LeagueExchange, HostilePacketsAreRefusedAndWriteNothing) {
  league::GameId id = Begin(a_, "ANN");
  Settle();
  league::Address a = a_.Cfg.Self, hub = hub_.Cfg.Self, stranger;
  league::ParseAddress("1:999/9", &stranger);
  const std::string ev = "E " + league::GameIdText(id) + " 2 1:100/3 7 20261220143005 ";
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not a member", league::FramePacket("TESTLG", stranger, hub, 1, {})},
      {"another league", league::FramePacket("OTHER", a, hub, 1, {})},
      {"not for this board", league::FramePacket("TESTLG", a, stranger, 1, {})},
      {"escape in a message", league::FramePacket("TESTLG", a, hub, 1, {ev + "MSG 1 =%1B[5m"})},
      {"bad checksum", league::FramePacket("TESTLG", a, hub, 1, {}) + "x"},
      {"event that does not fit", league::FramePacket("TESTLG", a, hub, 1, {ev + "SHOT 1 2H"})},
      {"proposal of another board",
       league::FramePacket("TESTLG", a, hub, 1,
                           {"P " + league::GameIdText(id) + " 0 1:100/3 7 20261220143005 READ 1"})},
      {"oversized", std::string(league::kPacketLimit + 1, 'x')},
  };
  auto snapshot = [&] {
    std::string all;
    std::vector<std::string> names;
    env::ListFolder(hub_.Data() + "/LEAGUE", &names);
    for (const std::string& n : names) all += n + ":" + th::ReadFile(hub_.Data() + "/LEAGUE/" + n) + "\n";
    return all;
  };
  const std::string before = snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    th::WriteFile(hub_.Cfg.Inbound + "/evil.sbl", c.bytes);
    league::ImportStats st;
    EXPECT_EQ(At(hub_, [&] { return league::Import(hub_.Cfg, &st); }), kOk);
    EXPECT_EQ(st.Refused, 1);
    EXPECT_EQ(st.Packets, 0);
    EXPECT_TRUE(th::FileExists(hub_.Cfg.Inbound + "/evil.sbl.bad"));
    EXPECT_FALSE(th::FileExists(hub_.Cfg.Inbound + "/evil.sbl"));
    EXPECT_EQ(snapshot(), before);
    const std::vector<std::string> log = th::Lines(th::ReadFile(hub_.Data() + "/SALVONET.LOG"));
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("refused packet evil.sbl"), std::string::npos) << log.back();
  }
}

TEST_F(LeagueExchange, DamagedLogIsMendedFromTheNeighbours) {
  // On a board the game passes through, on the hub, and on its home.
  for (lt::Node* damaged : {&b_, &hub_, &a_}) {
    SCOPED_TRACE(damaged->Name);
    league::GameId id = Begin(a_, "ANN");
    Settle();
    Act(b_, id, {lt::JoinAs("BOB", b_.Cfg)});
    Settle();
    Act(a_, id, {lt::Shot(1, "9j"), lt::Message(2, "hello")});
    Settle();
    const std::string path = damaged->Data() + "/LEAGUE/" + league::GameStem(id) + ".LOG";
    std::string log = th::ReadFile(path);
    th::WriteFile(path, log.substr(0, log.size() * 2 / 3));
    Settle();
    ExpectAgreement();
    EXPECT_EQ(th::ReadFile(path), log);
  }
}

TEST_F(LeagueExchange, ADamagedLogIsToldToACheckerThatWritesNothing) {
  league::GameId id = Begin(a_, "ANN");
  Settle();
  Act(b_, id, {lt::JoinAs("BOB", b_.Cfg)});
  Settle();
  const std::string stem = league::GameStem(id) + ".LOG";
  const std::string path = b_.Data() + "/LEAGUE/" + stem;
  const std::string log = th::ReadFile(path);
  const std::string damaged = log.substr(0, log.find('\n') + 1) + "E garbled\n";
  th::WriteFile(path, damaged);
  const std::string before = th::ReadFile(b_.Data() + "/SALVONET.LOG");
  league::State s;
  std::vector<std::string> damage;
  EXPECT_EQ(At(b_, [&] { return league::Load(s, &damage); }), kOk);
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_EQ(damage[0], stem + ": damaged after event 1, kept up to there");
  EXPECT_EQ(s.Logs[id].size(), 1u);
  league::GameId read;
  std::vector<league::Event> events;
  std::string why;
  EXPECT_TRUE(league::ReadGameLog(path, &read, &events, &why));
  EXPECT_EQ(read, id);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(why, "damaged after event 1, kept up to there");
  EXPECT_EQ(th::ReadFile(b_.Data() + "/SALVONET.LOG"), before);
  EXPECT_EQ(th::ReadFile(path), damaged);
}

}  // namespace
