// The ends of a run that are not a complete run: a missing configuration,
// run-time error reports, a locked game or index, a log that cannot be made.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/maint/maint_fixture.h"
#include "tests/support/games.h"

namespace {

using maint_fixture::DaysAgo;
using maint_fixture::InPlay;
using maint_fixture::kCompleted;
using maint_fixture::kInvoked;
using maint_fixture::MakeGame;
using maint_fixture::PutGame;

// The three report lines, the line naming the file when there is one
// (`named`), the completion line and the exit status 1; the line number is
// the source line of the failing call.
void ExpectReport(const th::Result& r, const std::string& dir_log, int err, const std::string& explanation,
                  const std::vector<std::string>& log_before, const std::string& named = "") {
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  const std::string oops = "Oops!  Error  " + std::to_string(err) + " Occurred in line  ";
  std::smatch m;
  std::regex tail("\nOops!  Error  " + std::to_string(err) +
                  " Occurred in line  ([0-9]+)\nPlease Fix! Linux message: \\(if any\\)\n" +
                  std::regex_replace(explanation + "\n" + (named.empty() ? "" : named + "\n"), std::regex(R"([.()?/])"),
                                     R"(\$&)") +
                  "\n" + kCompleted + "\n$");
  ASSERT_TRUE(std::regex_search(r.out, m, tail)) << r.out;
  int line = std::stoi(m[1]);
  EXPECT_GT(line, 0);
  std::vector<std::string> log = log_before;
  log.push_back(oops + std::to_string(line));
  log.push_back(explanation);
  if (!named.empty()) log.push_back(named);
  log.push_back(kCompleted);
  EXPECT_EQ(dir_log, maint_fixture::LogText(log));
}

TEST(MaintErrors, MissingConfiguration) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  for (const Case& c : {Case{{}, "Can't open SALVO.CFG - aborting!"},
                        Case{{"OTHER.CFG"}, "Can't open OTHER.CFG - aborting!"}}) {
    SCOPED_TRACE(c.line);
    th::TempDir dir;
    if (!c.args.empty()) th::WriteConfig(dir.path(), maint_fixture::Cfg("5"));  // not the one named
    std::string g1 = PutGame(dir, 1, MakeGame("ALICE", "BOB", 4, 9, DaysAgo(90)));
    th::Result r = maint_fixture::RunMaint(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, std::string("\n") + c.line + "\n");
    EXPECT_EQ(maint_fixture::LogOf(dir), maint_fixture::LogText({kInvoked, c.line}));
    EXPECT_EQ(th::ReadFile(dir / "SALVO.001"), g1);
  }
}

// A mistyped option or a word too many is a usage error: one line on
// standard error, and no file touched (the last run's log stays).
TEST(MaintErrors, UsageErrorsTouchNoFile) {
  const std::string usage = "usage: salvomnt [CONFIG]  or  salvomnt --check [CONFIG]\n";
  struct Case {
    std::vector<std::string> args;
    std::string why;  // "" = --help: the usage line on standard output
  } cases[] = {
      {{"--chek"}, "unknown option --chek (a configuration whose name starts with - goes as ./--chek)"},
      {{"-c", "OTHER.CFG"}, "unknown option -c (a configuration whose name starts with - goes as ./-c)"},
      {{"--check", "--all"}, "unknown option --all (a configuration whose name starts with - goes as ./--all)"},
      {{"--check", "SALVO.CFG", "extra"}, "one configuration file at most, not also extra"},
      {{"SALVO.CFG", "extra"}, "one configuration file at most, not also extra"},
      {{"--help"}, ""},
      {{"--help", "x"}, "--help goes alone, not with x"},
      {{"--check", "--help"}, "--help goes alone, not with --check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    th::TempDir dir;
    th::WriteConfig(dir.path(), maint_fixture::Cfg("3"));
    const std::string g1 = PutGame(dir, 1, MakeGame("ALICE", "BOB", 4, 9, DaysAgo(90)));
    th::WriteFile(dir / "SALVOMNT.LOG", "the last run's log\r\n");
    th::Result r = maint_fixture::RunMaint(dir, c.args);
    EXPECT_EQ(r.status, c.why.empty() ? 0 : 6);
    EXPECT_EQ(r.out, c.why.empty() ? usage : "");
    EXPECT_EQ(r.err, c.why.empty() ? "" : "salvomnt: " + c.why + "\n" + usage);
    EXPECT_EQ(maint_fixture::LogOf(dir), "the last run's log\r\n");
    EXPECT_EQ(th::ReadFile(dir / "SALVO.001"), g1);
  }
}

TEST(MaintErrors, ConfigurationNamedOnTheCommandLine) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), maint_fixture::Cfg("2"), "OTHER.CFG");
  th::Result r = maint_fixture::RunMaint(dir, {"OTHER.CFG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 36), "\nOpening [OTHER.CFG] as data file.\n\n");
  EXPECT_NE(r.out.find("Searching the Database  ..\n"), std::string::npos);
}

TEST(MaintErrors, BadConfiguration) {
  struct Case {
    std::string config;  // "" = none written
    std::vector<std::string> args;
    int err;
    const char* explanation;
  };
  const std::string seven = "DOOR32.SYS\r\nThe Harbour BBS\r\nSam\r\nSysop\r\nASCII\r\n5\r\nNULL\r\n";
  for (const Case& c : {Case{seven, {}, 62, "No explaination in error routine"},
                        Case{"", {""}, 64, "Enter the correct name for your .CFG file!"}}) {
    SCOPED_TRACE(c.err);
    th::TempDir dir;
    if (!c.config.empty()) th::WriteFile(dir / "SALVO.CFG", c.config);
    th::Result r = maint_fixture::RunMaint(dir, c.args);
    ExpectReport(r, maint_fixture::LogOf(dir), c.err, c.explanation, {kInvoked});
  }
}

// A data folder replaced on the file server (ESTALE) is error 77, and the
// start-up line says what to do about it.
TEST(MaintErrors, DataFolderReplacedOnTheFileServer) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), maint_fixture::Cfg("5"));
  const std::string meaning = "the data folder was replaced on the file server - remount it on this machine";
  auto run = [&](int nth) {
    return th::Run({th::SalvomntBin()}, dir.path(), "",
                   {{"SALVO_TEST_NOW", th::kTestNow}, {"SALVO_FAIL_NTH", std::to_string(nth)},
                    {"SALVO_FAIL_ERRNO", std::to_string(ESTALE)}});
  };
  th::Result log = run(1);  // creating the log
  EXPECT_EQ(log.status, 4);
  EXPECT_EQ(log.err, "salvomnt: cannot create SALVOMNT.LOG in " + dir.path() + ": " + meaning + " (error 77)\n");
  th::Result cfg = run(3);  // opening the configuration, after the log's first line
  EXPECT_EQ(cfg.status, 2);
  const std::string line = "Can't read SALVO.CFG (error 77) - " + meaning + " - aborting!";
  EXPECT_EQ(cfg.out, "\n" + line + "\n");
  EXPECT_EQ(maint_fixture::LogOf(dir), maint_fixture::LogText({kInvoked, line}));
  th::Result later = run(4);  // reading it
  ExpectReport(later, maint_fixture::LogOf(dir), 77, "Your data folder was replaced on the file server: remount it!",
               {kInvoked}, "File: SALVO.CFG (" + meaning + ")");
}

// Games 1 to 3, game 2 finished.
std::vector<std::string> ThreeGames(const th::TempDir& dir) {
  return {PutGame(dir, 1, InPlay("ALICE", "BOB")), PutGame(dir, 2, MakeGame("CAROL", "DAVE", 4, 30, DaysAgo(2))),
          PutGame(dir, 3, InPlay("ERIN", "FRANK"))};
}

// What is done stays done, and the index follows the game files the run
// leaves (written before the bulletins): a bulletin that cannot be written
// is logged as written only once it is.
TEST(MaintErrors, BulletinThatCannotBeWritten) {
  struct Case {
    const char* what;
    const char* ascii;
    int err;
    const char* named;
    bool as_nobody;  // by a user whom the folder's modes keep out
    const char* finding;
  } cases[] = {
      {"its folder missing", "nofolder/BULL.ASC", 76, "File: nofolder/BULL.ASC (path not found)", false,
       "its folder nofolder does not exist - the maintenance stops with error 76 until it does"},
      {"its folder not writable", "ro/BULL.ASC", 75, "File: ro/BULL.ASC (access denied)", true,
       "its folder ro cannot be written (or reached) by this user - the maintenance stops with error 75 until it "
       "can"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    th::TempDir dir;
    th::WriteConfig(dir.path(), maint_fixture::Cfg("3", c.ascii, "BULL.ANS"));
    // Games the check finds sound, the second one over.
    const std::vector<std::string> g = {PutGame(dir, 1, games::Joined("ALICE", "BOB")),
                                        PutGame(dir, 2, MakeGame("CAROL", "DAVE", 4, 30, DaysAgo(2))),
                                        PutGame(dir, 3, games::Joined("ERIN", "FRANK"))};
    th::WriteFile(dir / "SALVO.NDX", "old index");
    std::vector<std::string> run = {th::SalvomntBin()}, check = {th::SalvomntBin(), "--check"};
    if (c.as_nobody) {
      std::filesystem::create_directory(dir / "ro");
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        if (e.path().filename() == "ro") continue;
        ASSERT_EQ(chown(e.path().c_str(), maint_fixture::kNobody, maint_fixture::kNobody), 0);
      }
      ASSERT_EQ(chown(dir.path().c_str(), maint_fixture::kNobody, maint_fixture::kNobody), 0);
      run = maint_fixture::AsNobody(run);
      check = maint_fixture::AsNobody(check);
      ASSERT_FALSE(run.empty()) << "setpriv (util-linux) is needed to run as nobody";
    }

    th::Result r = th::Run(run, dir.path(), "", {{"SALVO_TEST_NOW", th::kTestNow}});
    ExpectReport(r, maint_fixture::LogOf(dir), c.err, "No explaination in error routine",
                 {kInvoked, "SALVO.002 toggled for deletion: GAME OVER", "Updated Index File"}, c.named);
    EXPECT_EQ(r.out.find("Updated the ASCII Bulletin"), std::string::npos) << r.out;
    EXPECT_EQ(th::ReadFile(dir / "SALVO.002"), g[2]);
    EXPECT_FALSE(th::FileExists(dir / "SALVO.003"));
    EXPECT_FALSE(th::FileExists(dir / "BULL.ANS"));
    // The index lists the two games under their new numbers: the check
    // finds nothing else wrong.
    th::Result health = th::Run(check, dir.path(), "");
    EXPECT_EQ(th::Lines(health.out),
              (std::vector<std::string>{
                  std::string(c.ascii) + " (the ASCII bulletin of SALVO.CFG line 7): " + c.finding,
                  "BULL.ANS (the ANSI bulletin of SALVO.CFG line 8): missing - the next maintenance run, or a caller "
                  "who quits with Q, writes it",
                  "Checked 2 games, 2 index entries, 0 results, 0 bulletins: 2 findings - salvomnt(8) says what each "
                  "means and what to do"}))
        << health.err;
  }
}

TEST(MaintErrors, FullDiskForABulletin) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), maint_fixture::Cfg("3", "BULL.ASC", "/dev/full"));
  ThreeGames(dir);
  th::WriteFile(dir / "SALVO.NDX", "old index");

  th::Result r = maint_fixture::RunMaint(dir);
  ExpectReport(r, maint_fixture::LogOf(dir), 61, "Your Disk is Full!",
               {kInvoked, "SALVO.002 toggled for deletion: GAME OVER", "Updated Index File",
                "Updated the ASCII Bulletin ."},
               "File: /dev/full (disk full)");
  EXPECT_NE(r.out.find("Updated the ASCII Bulletin ...\n\nOops!"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Updated the ANSI Bulletin"), std::string::npos) << r.out;
  EXPECT_EQ(th::FileSize(dir / "SALVO.NDX"), 2 * 59);
  EXPECT_EQ(maint_fixture::BulletinRows(th::ReadFile(dir / "BULL.ASC")).size(), 2u);
}

// A rename never replaces a file: the taken name is reported, both stay.
TEST(MaintErrors, RenameOntoATakenName) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), maint_fixture::Cfg("3"));
  std::string g1 = PutGame(dir, 1, InPlay("ALICE", "BOB"));
  std::string g3 = PutGame(dir, 3, InPlay("ERIN", "FRANK"));
  // A name that the search cannot open but that is taken all the same.
  ASSERT_EQ(symlink("nowhere", (dir / "SALVO.002").c_str()), 0);

  th::Result r = maint_fixture::RunMaint(dir);
  ExpectReport(r, maint_fixture::LogOf(dir), 58, "No explaination in error routine", {kInvoked},
               "File: SALVO.002 (file already exists)");
  EXPECT_EQ(th::ReadFile(dir / "SALVO.003"), g3);
  char target[64] = {};
  EXPECT_GT(readlink((dir / "SALVO.002").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "nowhere");
}

TEST(MaintErrors, LogCannotBeCreated) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), maint_fixture::Cfg("3"));
  std::string g = PutGame(dir, 1, MakeGame("ALICE", "BOB", 4, 9, DaysAgo(1)));
  ASSERT_EQ(mkdir((dir / "SALVOMNT.LOG").c_str(), 0755), 0);

  th::Result r = maint_fixture::RunMaint(dir);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "salvomnt: cannot create SALVOMNT.LOG in " + dir.path() +
                       ": access denied (error 75) - run salvomnt in the door's data folder as a user "
                       "that may write there\n");
  EXPECT_EQ(th::ReadFile(dir / "SALVO.001"), g);
}

// An open-file-description lock like a door's, held by the test process.
class DoorLock {
 public:
  explicit DoorLock(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR);
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    locked_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &fl) == 0;
  }
  ~DoorLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

// Nothing changes but the log.
TEST(MaintErrors, LockedGameOrIndex) {
  struct Case {
    const char* file;
    const char* marks;
    std::vector<std::string> log;
  };
  for (const Case& c :
       {Case{"SALVO.003", "...", {kInvoked, "SALVO.002 toggled for deletion: GAME OVER"}},
        Case{"SALVO.NDX", "", {kInvoked}}}) {
    SCOPED_TRACE(c.file);
    th::TempDir dir;
    th::WriteConfig(dir.path(), maint_fixture::Cfg("4", "BULL.ASC", "BULL.ANS"));
    std::vector<std::string> g = ThreeGames(dir);
    g.push_back(PutGame(dir, 4, InPlay("GRACE", "HEIDI")));
    th::WriteFile(dir / "SALVO.NDX", "old index");
    DoorLock lock(dir / c.file);
    ASSERT_TRUE(lock.locked());

    th::Result r = maint_fixture::RunMaint(dir);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(maint_fixture::FromSearch(r.out), std::string("Searching the Database  ") + c.marks +
                                         "\n"
                                         "Sorry..a file is locked and therefore the Maintenance program cannot\n"
                                         "run as scheduled.  Try again later.\n"
                                         "\n" +
                                         kCompleted + "\n");
    std::vector<std::string> log = c.log;
    log.push_back("A file was locked... run Maintenance again later");
    log.push_back(kCompleted);
    EXPECT_EQ(maint_fixture::LogOf(dir), maint_fixture::LogText(log));
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(th::ReadFile(dir / GameFileName(n)), g[n - 1]) << n;
    EXPECT_EQ(th::ReadFile(dir / "SALVO.NDX"), "old index");
    EXPECT_FALSE(th::FileExists(dir / "BULL.ASC"));
    EXPECT_FALSE(th::FileExists(dir / "BULL.ANS"));
  }
}

}  // namespace
