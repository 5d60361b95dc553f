// The outbound on Windows, where a mailer may hold its files open without
// sharing them: a busy flag it holds stays its own, however old, and the
// packets wait; once it lets go they leave.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/league/league_fixture.h"

namespace {

class LeagueOutboundWin : public lt::LeagueTest {};

TEST_F(LeagueOutboundWin, ABusyFlagTheMailerHoldsOpenIsNeverTakenForStale) {
  const std::string bsy = a_.Cfg.Outbound + "/00640001.bsy";
  th::WriteFile(bsy, "");
  namespace fs = std::filesystem;
  fs::last_write_time(bsy, fs::file_time_type::clock::now() - std::chrono::hours(2));
  // As a mailer that keeps its flag open for the session, sharing nothing.
  HANDLE held = CreateFileW(fs::path(bsy).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Begin(a_, "ANN");
  int packets = -1;
  EXPECT_EQ(At(a_, [&] { return league::Export(a_.Cfg, &packets); }), kOk);
  EXPECT_EQ(packets, 0);
  const std::string log = th::ReadFile(a_.Data() + "/SALVONET.LOG");
  EXPECT_NE(log.find("node 1:100/1 is busy"), std::string::npos) << log;
  EXPECT_EQ(log.find("removed a stale busy flag"), std::string::npos) << log;
  EXPECT_FALSE(th::FileExists(a_.Cfg.Outbound + "/00640001.flo"));
  CloseHandle(held);
  EXPECT_TRUE(th::FileExists(bsy));

  // Its session over, the mailer removes its flag: the packets go.
  env::Remove(bsy);
  EXPECT_EQ(At(a_, [&] { return league::Export(a_.Cfg, &packets); }), kOk);
  EXPECT_EQ(packets, 1);
  EXPECT_TRUE(th::FileExists(a_.Cfg.Outbound + "/00640001.flo"));
  EXPECT_TRUE(lt::g_errors.empty());
}

}  // namespace
