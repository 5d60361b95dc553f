// The maintenance run and the files it must keep whole: a finished game's
// owed result is recorded exactly once before the game goes (also when the
// run fails at any file operation or is killed at any moment), a bulletin
// path that names a data file is refused before anything is touched, and a
// special file where a data file belongs is reported by name at once.
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <utime.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/maint/maint_fixture.h"

namespace {

using maint_fixture::kInvoked;
using maint_fixture::MakeGame;
using maint_fixture::PutGame;

const std::string kOld = "CAROL sank all of DAN's Broadsides on 02-11-2026";
const std::string kOwed = "BOB won the game Vs. ALICE by default on 03-06-2026";
const std::string kSep = "\r\n-----\r\n";
// The same two players finished another game the same way that day.
const std::string kEarlier = kOld + kSep + kOwed + kSep;

// Game 1 given up by ALICE yesterday, its result still owed, marked when
// the score file held `when_marked`; game 2 in play. The score file holds
// `when_marked` and what was written after it.
void OwingFolder(const th::TempDir& dir, const std::string& when_marked, const std::string& since = "") {
  th::WriteConfig(dir.path(), maint_fixture::Cfg("3", "BULL.ASC", "NULL"));
  GameRecord g = MakeGame("ALICE", "BOB", 4, 20, maint_fixture::DaysAgo(1));
  OweResult(g, Outcome::TwoByDefault, env::LocalTime{2026, 3, 6, 9, 30, 0}, static_cast<int64_t>(when_marked.size()));
  PutGame(dir, 1, g);
  PutGame(dir, 2, maint_fixture::InPlay("ERIN", "FRANK"));
  th::WriteFile(dir / "SALVO.SCR", when_marked + since);
}

size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// After whatever happened, a clean run: the owed result is in the score
// file exactly once, whole, the finished game is gone, the other kept.
void ExpectSettled(const th::TempDir& dir, const std::string& where) {
  th::Result r = maint_fixture::RunMaint(dir);
  EXPECT_EQ(r.status, 0) << where << "\n" << r.out;
  const std::string scores = th::ReadFile(dir / "SALVO.SCR");
  EXPECT_EQ(scores, kEarlier + kOwed + kSep) << where;
  GameRecord g;
  const std::string game = th::ReadFile(dir / "SALVO.001");
  ASSERT_EQ(game.size(), static_cast<size_t>(kRecordLength)) << where;
  DecodeRecord(reinterpret_cast<const unsigned char*>(game.data()), &g);
  EXPECT_EQ(g.Player1Name, "ERIN") << where;
  EXPECT_FALSE(th::FileExists(dir / "SALVO.002")) << where;
  EXPECT_FALSE(th::FileExists(dir / "SALVO.NDX.new")) << where;
}

TEST(MaintResults, AnOwedResultIsRecordedOnceBeforeTheGameGoes) {
  struct Case {
    const char* name;
    std::string since;  // written after the mark
  } cases[] = {
      {"not there yet", ""},
      {"there already: its writer died before clearing the mark", kOwed + kSep},
      {"there without its separator", kOwed + "\r\n"},
      {"torn off mid-line", kOwed.substr(0, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    th::TempDir dir;
    OwingFolder(dir, kEarlier, c.since);
    th::Result r = maint_fixture::RunMaint(dir);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(th::ReadFile(dir / "SALVO.SCR"), kEarlier + kOwed + kSep);
    EXPECT_NE(maint_fixture::LogOf(dir).find("SALVO.001 toggled for deletion: GAME OVER\r\nSALVO.001 result recorded: " + kOwed),
              std::string::npos)
        << maint_fixture::LogOf(dir);
    // The bulletin written by the same run shows it.
    EXPECT_NE(th::ReadFile(dir / "BULL.ASC").find(kOwed + "\r\n-----\r\n"), std::string::npos);
    ExpectSettled(dir, c.name);
  }
}

// A failure at each file operation of the run in turn (the run reports it
// and ends), then a clean run: the result is there once, never lost.
TEST(MaintResults, EveryInjectedFailureStillEndsWithOneResult) {
  th::TempDir probe;
  OwingFolder(probe, kEarlier);
  th::Result clean = th::Run({th::SalvomntBin()}, probe.path(), "",
                             {{"SALVO_TEST_NOW", th::kTestNow}, {"SALVO_COUNT_FILE", probe / "ops"}});
  ASSERT_EQ(clean.status, 0);
  const long ops = std::atol(th::ReadFile(probe / "ops").c_str());
  ASSERT_GT(ops, 10);
  for (const char* err : {"28", "5"}) {  // ENOSPC, EIO
    for (long nth = 1; nth <= ops; ++nth) {
      const std::string where = std::string("errno ") + err + " at operation " + std::to_string(nth);
      th::TempDir dir;
      OwingFolder(dir, kEarlier);
      th::Result r = th::Run({th::SalvomntBin()}, dir.path(), "",
                             {{"SALVO_TEST_NOW", th::kTestNow}, {"SALVO_FAIL_NTH", std::to_string(nth)},
                              {"SALVO_FAIL_ERRNO", err}});
      EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 4) << where << "\n" << r.out;
      EXPECT_LE(Count(th::ReadFile(dir / "SALVO.SCR"), kOwed), 2u) << where;
      ExpectSettled(dir, where);
    }
  }
}

// SIGKILL at random moments of the run (and as it starts to write), then a
// clean run: never a lost result, never two.
TEST(MaintResults, KilledAnywhereStillEndsWithOneResult) {
  auto now = [] {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  };
  const th::Env env{{"SALVO_TEST_NOW", th::kTestNow}};
  double span = 0;
  {
    th::TempDir dir;
    OwingFolder(dir, kEarlier);
    double t0 = now();
    th::Child run({th::SalvomntBin()}, dir.path(), env);
    ASSERT_EQ(run.Wait(), 0);
    span = now() - t0;
  }
  std::mt19937 rng(14);
  std::map<std::string, int> seen;
  for (int i = 0; i < 80; ++i) {
    th::TempDir dir;
    OwingFolder(dir, kEarlier);
    th::Child run({th::SalvomntBin()}, dir.path(), env);
    if (i % 2 == 0) {
      for (double end = now() + std::uniform_real_distribution<double>(0, span)(rng); now() < end;) {
      }
    } else {
      run.WaitFor("Searching the Database", 10);
    }
    run.Kill(SIGKILL);
    int status = run.Wait();
    const std::string scores = th::ReadFile(dir / "SALVO.SCR");
    ++seen[std::string(status == 0 ? "ran to its end" : "killed") + (Count(scores, kOwed) ? ", result in" : "")];
    ExpectSettled(dir, "kill " + std::to_string(i));
  }
  std::string s;
  for (auto& [what, n] : seen) s += "  " + std::to_string(n) + " x " + what + "\n";
  std::cout << "[maint kills]\n" << s;
}

// A bulletin path that is a data file, or reaches one through a link, ends
// the run with one line before anything is changed.
TEST(MaintStartup, ABulletinPathNamingADataFileIsRefused) {
  struct Case {
    std::string ascii, ansi;
    int line;
    const char* is;
    std::string web = "";  // the web page's line: none
  } cases[] = {
      {"SALVO.SCR", "NULL", 7, "the score file SALVO.SCR"},
      {"NULL", "SALVO.001", 8, "a game file SALVO.001"},
      {"salvo.ndx", "NULL", 7, "the game index SALVO.NDX"},
      {"BULL.ASC", "OTHER.CFG", 8, "the configuration file OTHER.CFG"},
      {"SALVOMNT.LOG", "NULL", 7, "the maintenance log SALVOMNT.LOG"},
      {"ins.lnk", "NULL", 7, "the instruction file SALVO.INS"},
      {"BULL.ASC", "NULL", 9, "the score file SALVO.SCR", "salvo.scr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ascii + " " + c.ansi);
    th::TempDir dir;
    th::Config cfg = maint_fixture::Cfg("3", c.ascii, c.ansi);
    cfg.web_page = c.web;
    th::WriteConfig(dir.path(), cfg, "OTHER.CFG");
    PutGame(dir, 1, MakeGame("ALICE", "BOB", 4, 20, maint_fixture::DaysAgo(1)));
    PutGame(dir, 3, maint_fixture::InPlay("ERIN", "FRANK"));
    th::WriteFile(dir / "SALVO.SCR", kOld + kSep);
    th::WriteFile(dir / "SALVO.NDX", "old index");
    th::WriteFile(dir / "SALVO.INS", "how to play");
    ASSERT_EQ(symlink("SALVO.INS", (dir / "ins.lnk").c_str()), 0);
    std::map<std::string, std::string> before;
    for (const char* f : {"SALVO.001", "SALVO.003", "SALVO.SCR", "SALVO.NDX", "SALVO.INS", "OTHER.CFG"})
      before[f] = th::ReadFile(dir / f);

    th::Result r = maint_fixture::RunMaint(dir, {"OTHER.CFG"});
    EXPECT_EQ(r.status, 5);
    const std::string path = c.line == 7 ? c.ascii : c.line == 8 ? c.ansi : c.web;
    const std::string what = c.line == 9 ? "web page" : "bulletin";
    const std::string line = "The " + what + " path of SALVO.CFG line " + std::to_string(c.line) + ", " + path +
                             ", is " + c.is + ": give the " + what + " a file of its own - aborting!";
    EXPECT_EQ(r.out, "\nOpening [OTHER.CFG] as data file.\n" + line + "\n");
    EXPECT_EQ(maint_fixture::LogOf(dir), maint_fixture::LogText({kInvoked, line}));
    for (auto& [f, bytes] : before) EXPECT_EQ(th::ReadFile(dir / f), bytes) << f;
    EXPECT_FALSE(th::FileExists(dir / "SALVO.002"));
    EXPECT_FALSE(th::FileExists(dir / "BULL.ASC"));
  }
}

// A FIFO, a folder or a device where a data file belongs: the run neither
// waits on it nor changes anything, and names it in its report.
TEST(MaintErrors, SpecialFilesAreReportedByName) {
  struct Case {
    const char* name;
    const char* kind;  // "fifo", "dir" or a device to link to
    std::vector<std::string> log_before;
  } cases[] = {
      {"SALVO.002", "fifo", {kInvoked}},
      {"SALVO.NDX", "fifo", {kInvoked}},
      {"SALVO.003", "/dev/zero", {kInvoked}},
      {"SALVO.SCR", "fifo",
       {kInvoked, "SALVO.001 toggled for deletion: GAME OVER", "Updated Index File"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    th::TempDir dir;
    th::WriteConfig(dir.path(), maint_fixture::Cfg("3", "BULL.ASC", "NULL"));
    const std::string g1 = PutGame(dir, 1, MakeGame("ALICE", "BOB", 4, 20, maint_fixture::DaysAgo(1)));
    std::string kind = c.kind;
    if (kind == "fifo") ASSERT_EQ(mkfifo((dir / c.name).c_str(), 0664), 0);
    else ASSERT_EQ(symlink(c.kind, (dir / c.name).c_str()), 0);
    th::Result r = th::Run({th::SalvomntBin()}, dir.path(), "", {{"SALVO_TEST_NOW", th::kTestNow}}, 20);
    EXPECT_EQ(r.status, 1) << r.out;
    const std::string named = std::string(c.name) +
                              " is not a regular file (a FIFO, device or folder?) - remove it or put the right file there";
    const std::string text = maint_fixture::LogOf(dir);
    EXPECT_EQ(text.substr(0, maint_fixture::LogText(c.log_before).size()), maint_fixture::LogText(c.log_before));
    EXPECT_NE(text.find("Oops!  Error  75 Occurred in line"), std::string::npos) << text;
    EXPECT_NE(text.find("No explaination in error routine\r\n" + named + "\r\n- Broadside"), std::string::npos)
        << text;
    EXPECT_NE(r.out.find(named), std::string::npos);
    if (std::string(c.name) != "SALVO.SCR") {
      EXPECT_EQ(th::ReadFile(dir / "SALVO.001"), g1);
    }
    struct stat st;
    ASSERT_EQ(lstat((dir / c.name).c_str(), &st), 0);
    EXPECT_EQ(S_ISFIFO(st.st_mode) || S_ISLNK(st.st_mode), true) << "left as it was";
  }
}

// Temporary bulletins that killed doors left behind go with the next run,
// once they are an hour old; anything else beside the bulletin stays.
TEST(MaintRun, StaleTemporaryBulletinsAreClearedAway) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), maint_fixture::Cfg("3", "BULL.ASC", "NULL"));
  PutGame(dir, 1, maint_fixture::InPlay("ERIN", "FRANK"));
  const char* names[] = {"BULL.ASC.4242.new", "BULL.ASC.99.new", "BULL.ASC.x1.new", "BULL.ASC.4242.old", "BULL.ANS.1.new"};
  for (const char* n : names) th::WriteFile(dir / n, "half a bulletin");
  struct utimbuf old_times = {time(nullptr) - 7200, time(nullptr) - 7200};
  for (const char* n : {"BULL.ASC.4242.new", "BULL.ASC.x1.new", "BULL.ASC.4242.old", "BULL.ANS.1.new"})
    ASSERT_EQ(utime((dir / n).c_str(), &old_times), 0);
  th::Result r = maint_fixture::RunMaint(dir);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(th::FileExists(dir / "BULL.ASC.4242.new"));
  EXPECT_TRUE(th::FileExists(dir / "BULL.ASC.99.new")) << "too young: its writer may be at work";
  for (const char* n : {"BULL.ASC.x1.new", "BULL.ASC.4242.old", "BULL.ANS.1.new"})
    EXPECT_TRUE(th::FileExists(dir / n)) << n << " is no temporary bulletin of this run's";
  EXPECT_NE(th::ReadFile(dir / "BULL.ASC").find("ERIN"), std::string::npos);
}

}  // namespace

