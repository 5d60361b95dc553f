// The exchange program as the sysop runs it: killed at every file
// operation of a run, failing at every one, and started several times at
// once; each time the next run ends where an undisturbed one would have.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/league/league_fixture.h"

namespace {

using lt::Node;

class LeagueProgram : public lt::LeagueTest {
 protected:
  // The hub with packets from both members waiting in its inbound: a game
  // joined, shots and a message on their way, another game just begun.
  void SetUp() override {
    LeagueTest::SetUp();
    game_ = Begin(a_, "ANN");
    Settle();
    Act(b_, game_, {lt::JoinAs("BOB", b_.Cfg)});
    Settle();
    Act(a_, game_, {lt::Shot(1, "0a"), lt::Shot(1, "9j"), lt::Message(2, "your move")});
    Act(b_, game_, {lt::Simple(league::Kind::Read, 2)});
    Begin(b_, "BOB");
    Exchange(a_);
    Exchange(b_);
    Carry();
    WriteLeagueFile(hub_);
    snapshot_ = root_ / "snapshot";
    std::filesystem::copy(hub_.Dir, snapshot_, std::filesystem::copy_options::recursive);
  }
  void Restore() {
    std::filesystem::remove_all(hub_.Dir);
    std::filesystem::copy(snapshot_, hub_.Dir, std::filesystem::copy_options::recursive);
  }

  // What a run's outcome is: the league files that hold games, and the
  // lines of the packets it left for the mailer (their serials aside).
  std::string Outcome() {
    std::string all;
    for (const std::string& dir : {hub_.Data() + "/LEAGUE"}) {
      std::vector<std::string> names;
      env::ListFolder(dir, &names);
      for (const std::string& n : names) {
        if (n == "OUT" || n == "COUNTER" || n == "PEERS") continue;
        all += n + ":\n" + th::ReadFile(dir + "/" + n);
      }
    }
    all += "HOF:\n" + th::ReadFile(hub_.Data() + "/SALVONET.HOF");
    std::set<std::string> lines;
    std::vector<std::string> folders;
    env::ListFolder(hub_.Data() + "/LEAGUE/OUT", &folders);
    for (const std::string& f : folders) {
      std::vector<std::string> packets;
      env::ListFolder(hub_.Data() + "/LEAGUE/OUT/" + f, &packets);
      for (const std::string& p : packets) {
        for (const std::string& l : th::Lines(th::ReadFile(hub_.Data() + "/LEAGUE/OUT/" + f + "/" + p))) {
          if (l.size() > 2 && (l[0] == 'E' || l[0] == 'P' || l[0] == 'H') && l[1] == ' ') lines.insert(f + " " + l);
        }
      }
      // Every packet waiting is listed for the mailer.
      EXPECT_EQ(packets.size(), th::Lines(th::ReadFile(hub_.Cfg.Outbound + "/0064000" +
                                                       f.substr(6, 1) + ".flo")).size()) << f;
    }
    for (const std::string& l : lines) all += l + "\n";
    return all;
  }

  league::GameId game_;
  std::string snapshot_;
};

TEST_F(LeagueProgram, KilledOrFailingAtAnyFileOperationTheNextRunEndsTheSame) {
  const std::string counted = root_ / "count";
  th::Result first = Salvonet(hub_, "run", {{"SALVO_COUNT_FILE", counted}});
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_NE(first.out.find("2 packets imported"), std::string::npos) << first.out;
  const std::string want = Outcome();
  const long ops = std::stol(th::ReadFile(counted));
  ASSERT_GT(ops, 20);
  struct Mode {
    const char* what;
    const char* variable;
  } modes[] = {{"killed", "SALVO_KILL_NTH"}, {"failing", "SALVO_FAIL_NTH"}};
  for (const Mode& m : modes) {
    for (long n = 1; n <= ops; ++n) {
      SCOPED_TRACE(std::string(m.what) + " at file operation " + std::to_string(n));
      Restore();
      th::Result hit = Salvonet(hub_, "run", {{m.variable, std::to_string(n)}});
      if (std::string(m.what) == "killed") {
        EXPECT_TRUE(hit.status == 0 || hit.status == 128 + SIGKILL) << hit.status;
      } else {
        EXPECT_TRUE(hit.status == 0 || hit.status == 1) << hit.status << hit.err;
        if (hit.status == 1) {
          EXPECT_NE(hit.err.find("salvonet: error "), std::string::npos);
        }
      }
      th::Result again = Salvonet(hub_, "run");
      ASSERT_EQ(again.status, 0) << again.err;
      EXPECT_EQ(Outcome(), want);
      std::vector<std::string> left;
      env::ListFolder(hub_.Cfg.Inbound, &left);
      EXPECT_TRUE(left.empty()) << left.size() << " files left in the inbound";
    }
  }
}

TEST_F(LeagueProgram, SeveralRunsAtOnceEndAsOne) {
  th::Result first = Salvonet(hub_, "run");
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string want = Outcome();
  Restore();
  std::vector<std::unique_ptr<th::Child>> runs;
  for (int i = 0; i < 4; ++i) {
    runs.push_back(std::make_unique<th::Child>(std::vector<std::string>{SALVONET_BIN, i % 2 ? "import" : "run"},
                                               hub_.Data()));
  }
  for (auto& run : runs) EXPECT_EQ(run->Wait(), 0) << run->output();
  EXPECT_EQ(Salvonet(hub_, "export").status, 0);
  EXPECT_EQ(Outcome(), want);
}

TEST_F(LeagueProgram, CommandLineAndLeagueFileMistakesAreNamed) {
  struct Case {
    std::string file, command, message;
  } cases[] = {
      {"", "dance", "usage: salvonet"},
      {"League TESTLG\nBoard HUB\n", "run", "the Address line is missing"},
      {"League TEST LEAGUE\n", "run", "line 1: the league's name"},
      {"Address 1:100\n", "run", "line 1: an address is written"},
      {"Colour blue\n", "run", "line 1: unknown setting \"Colour\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!c.file.empty()) th::WriteFile(hub_.Data() + "/SALVO.NET", c.file);
    th::Result r = Salvonet(hub_, c.command);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  th::Result r = th::Run({SALVONET_BIN, "-d", hub_.Dir + "/none", "run"}, hub_.Dir, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no data folder"), std::string::npos);
  WriteLeagueFile(hub_);
  th::WriteFile(hub_.Data() + "/SALVO.NET",
                th::ReadFile(hub_.Data() + "/SALVO.NET") + "Inbound " + hub_.Dir + "/typo\n");
  r = Salvonet(hub_, "run");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("the Inbound folder " + hub_.Dir + "/typo does not exist"), std::string::npos) << r.err;
}

}  // namespace
