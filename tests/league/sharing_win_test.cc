// The league's files on Windows, where another program (an editor, a
// backup, a virus scanner) may hold one open sharing nothing: the exchange
// stops at it with a file error in its log, the packet stays in the
// inbound, and the next run, the file let go, does the work.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/league/league_fixture.h"

namespace {

class LeagueSharingWin : public lt::LeagueTest {};

TEST_F(LeagueSharingWin, AGameFileHeldOpenStopsTheRunAndTheNextFinishesIt) {
  const league::GameId id = Begin(a_, "ANN");
  Settle();
  ASSERT_EQ(Act(b_, id, {lt::JoinAs("BOB", b_.Cfg)}), 1u);
  Settle();
  WriteLeagueFile(a_);
  // BOB's word on its way to ANN's board, waiting in its inbound.
  ASSERT_EQ(Act(b_, id, {lt::Message(1, "Hurry up, Ann")}), 1u);
  Exchange(b_);
  Carry();
  Exchange(hub_);
  ASSERT_EQ(Carry(), 1);
  std::vector<std::string> waiting;
  env::ListFolder(a_.Cfg.Inbound, &waiting);
  ASSERT_EQ(waiting.size(), 1u);

  const std::string record = a_.Data() + "/LEAGUE/" + league::GameStem(id) + ".GAM";
  const std::string before = th::ReadFile(record);
  HANDLE held = CreateFileW(std::filesystem::path(record).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  th::Result stopped = Salvonet(a_, "run");
  CloseHandle(held);
  EXPECT_EQ(stopped.status, 1) << stopped.out << stopped.err;
  const std::string log = th::ReadFile(a_.Data() + "/SALVONET.LOG");
  EXPECT_NE(log.find(" error "), std::string::npos) << log;
  EXPECT_EQ(th::ReadFile(record), before);
  std::vector<std::string> still;
  env::ListFolder(a_.Cfg.Inbound, &still);
  EXPECT_EQ(still, waiting);

  th::Result next = Salvonet(a_, "run");
  EXPECT_EQ(next.status, 0) << next.out << next.err;
  EXPECT_EQ(RecordOn(a_, id).MessageFor1, "Hurry up, Ann");
  Settle();
  ExpectAgreement();
  EXPECT_TRUE(lt::g_errors.empty());
}

}  // namespace
