// The league over the real mailer (tests/league/binkd_fixture.h): a game
// begun on one board, won from another and retired, as the sysops run it.
#include <gtest/gtest.h>

#include "tests/league/binkd_fixture.h"

namespace {

using lt::LeagueOverBinkd;

TEST_F(LeagueOverBinkd, GameBegunOnOneBoardWonFromAnotherAndRetired) {
  league::GameId id = Begin(a_, "ANN");
  Rounds();
  ASSERT_EQ(Act(b_, id, {lt::JoinAs("BOB", b_.Cfg)}), 1u);
  Rounds();
  ASSERT_EQ(Act(a_, id, {lt::Message(2, "Good luck, Bob"), lt::Shot(1, "9j")}), 2u);
  Rounds();
  std::vector<league::Event> turn = {lt::Simple(league::Kind::Read, 2), lt::Message(1, "And to you")};
  for (const std::string& at : games::FleetHoles()) turn.push_back(lt::Shot(2, at));
  ASSERT_EQ(Act(b_, id, turn), turn.size());
  Rounds();
  ExpectAgreement();
  EXPECT_EQ(RecordOn(a_, id).MessageFor1, "And to you");
  EXPECT_EQ(RecordOn(a_, id).HolesLeft1, 0);
  // The hub's binkd ran the exchange on receipt.
  EXPECT_NE(th::ReadFile(hub_.Data() + "/SALVONET.LOG").find("import: "), std::string::npos);
  EXPECT_NE(th::ReadFile(hub_.Dir + "/binkd.log").find("pwd protected session"), std::string::npos);

  // The nightly event on every board: the exchange's care, then the
  // maintenance utility writing the bulletins.
  for (lt::Node* n : {&hub_, &a_, &b_}) EXPECT_EQ(Salvonet(*n, "maint").status, 0);
  Rounds();
  ExpectAgreement();
  std::string section;
  for (lt::Node* n : {&hub_, &a_, &b_}) {
    EXPECT_FALSE(th::FileExists(n->Data() + "/LEAGUE/" + league::GameStem(id) + ".GAM"));
    th::Config cfg;
    cfg.ascii_bulletin = "BULL.ASC";
    th::WriteConfig(n->Data(), cfg);
    th::Result r = th::Run({SALVOMNT_BIN}, n->Data(), "", {{"SALVO_TEST_NOW", th::kTestNow}});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string bulletin = th::ReadFile(n->Data() + "/BULL.ASC");
    size_t at = bulletin.find("TESTLG League Hall of Fame");
    ASSERT_NE(at, std::string::npos) << n->Name;
    if (section.empty()) section = bulletin.substr(at);
    EXPECT_EQ(bulletin.substr(at), section) << n->Name;
  }
  EXPECT_NE(section.find("BOB (BOBS) sank all of ANN (ANNS)'s Broadsides on "), std::string::npos);
}

}  // namespace
