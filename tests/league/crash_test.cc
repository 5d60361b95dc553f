// The exchange program as the sysop runs it: killed at every file
// operation of a run, failing at every one, and started several times at
// once; each time the next run ends where an undisturbed one would have.
#include <gtest/gtest.h>

#include <algorithm>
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
  WriteLeagueFile(hub_);
  const std::string usage = "usage: salvonet [-d DATAFOLDER] [-f LEAGUEFILE] import|export|run|maint\n";
  struct Words {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } words[] = {
      {{"--help"}, 0, usage, ""},
      {{"-f", "SALVO.NET", "-d", hub_.Data(), "import"}, 0, "salvonet: ", ""},
      {{"-d", hub_.Dir + "/none", "run"}, 2, "", "salvonet: no data folder " + hub_.Dir + "/none\n"},
      {{"-x", "run"}, 2, "", "salvonet: unknown option -x\n" + usage},
      {{"run", "-d", hub_.Data()}, 2, "", "salvonet: one command at most, not also -d\n" + usage},
      {{"-d"}, 2, "", "salvonet: -d needs a folder\n" + usage},
      {{"-d", hub_.Data()}, 2, "", "salvonet: no command (import, export, run or maint)\n" + usage},
      {{"dance"}, 2, "", "salvonet: unknown command dance\n" + usage},
  };
  for (const Words& w : words) {
    SCOPED_TRACE(w.args[0] + " " + (w.args.size() > 1 ? w.args[1] : ""));
    std::vector<std::string> argv = {SALVONET_BIN};
    argv.insert(argv.end(), w.args.begin(), w.args.end());
    th::Result r = th::Run(argv, hub_.Dir, "");
    EXPECT_EQ(r.status, w.status);
    EXPECT_EQ(r.out.substr(0, std::max(w.out.size(), size_t{1})), w.out);
    EXPECT_EQ(r.err, w.err);
  }
  // A mistyped folder stops each command that needs it, and nothing is made
  // in its place: packets there would wait where the mailer never looks.
  struct Folder {
    std::string setting, folder, command;
  } folders[] = {
      {"Inbound", hub_.Dir + "/typo", "run"},
      {"Inbound", hub_.Dir + "/typo", "import"},
      {"Outbound", hub_.Dir + "/typo", "export"},
      {"Outbound", hub_.Dir + "/no/outb", "run"},
      {"Outbound", hub_.Dir + "/typo", "maint"},
  };
  for (const Folder& f : folders) {
    SCOPED_TRACE(f.setting + " " + f.command);
    WriteLeagueFile(hub_);
    unlink((hub_.Data() + "/" + league::kLogFile).c_str());
    th::WriteFile(hub_.Data() + "/SALVO.NET",
                  th::ReadFile(hub_.Data() + "/SALVO.NET") + f.setting + " " + f.folder + "\n");
    th::Result r = Salvonet(hub_, f.command);
    EXPECT_EQ(r.status, 2);
    const std::string line = "SALVO.NET: the " + f.setting + " folder " + f.folder + " does not exist";
    EXPECT_EQ(r.err, "salvonet: " + line + "\n");
    EXPECT_NE(th::ReadFile(hub_.Data() + "/" + league::kLogFile).find(line), std::string::npos);
    EXPECT_FALSE(env::Exists(f.folder));
  }
}

}  // namespace
