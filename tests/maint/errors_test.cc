// The ends of a run that are not a complete run: a missing configuration,
// run-time error reports, a locked game or index, a log that cannot be made.
#include <fcntl.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/maint/maint_fixture.h"

namespace {

using maint_fixture::DaysAgo;
using maint_fixture::InPlay;
using maint_fixture::kCompleted;
using maint_fixture::kInvoked;
using maint_fixture::MakeGame;
using maint_fixture::PutGame;

// The three report lines, the completion line and the exit status 1; the
// line number is the source line of the failing call.
void ExpectReport(const th::Result& r, const std::string& dir_log, int err, const std::string& explanation,
                  const std::vector<std::string>& log_before) {
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  const std::string oops = "Oops!  Error  " + std::to_string(err) + " Occurred in line  ";
  std::smatch m;
  std::regex tail("\nOops!  Error  " + std::to_string(err) +
                  " Occurred in line  ([0-9]+)\nPlease Fix! Linux message: \\(if any\\)\n" +
                  std::regex_replace(explanation, std::regex(R"([.()?])"), R"(\$&)") + "\n\n" + kCompleted +
                  "\n$");
  ASSERT_TRUE(std::regex_search(r.out, m, tail)) << r.out;
  int line = std::stoi(m[1]);
  EXPECT_GT(line, 0);
  std::vector<std::string> log = log_before;
  log.push_back(oops + std::to_string(line));
  log.push_back(explanation);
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

// Games 1 to 3, game 2 finished.
std::vector<std::string> ThreeGames(const th::TempDir& dir) {
  return {PutGame(dir, 1, InPlay("ALICE", "BOB")), PutGame(dir, 2, MakeGame("CAROL", "DAVE", 4, 30, DaysAgo(2))),
          PutGame(dir, 3, InPlay("ERIN", "FRANK"))};
}

// What is done stays done; the index keeps the old numbering.
TEST(MaintErrors, BulletinInAMissingFolder) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), maint_fixture::Cfg("3", "nofolder/BULL.ASC", "BULL.ANS"));
  std::vector<std::string> g = ThreeGames(dir);
  th::WriteFile(dir / "SALVO.NDX", "old index");

  th::Result r = maint_fixture::RunMaint(dir);
  ExpectReport(r, maint_fixture::LogOf(dir), 76, "No explaination in error routine",
               {kInvoked, "SALVO.002 toggled for deletion: GAME OVER", "Updated the ASCII Bulletin ."});
  EXPECT_EQ(th::ReadFile(dir / "SALVO.002"), g[2]);
  EXPECT_FALSE(th::FileExists(dir / "SALVO.003"));
  EXPECT_EQ(th::ReadFile(dir / "SALVO.NDX"), "old index");
  EXPECT_FALSE(th::FileExists(dir / "BULL.ANS"));
}

TEST(MaintErrors, FullDiskForABulletin) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), maint_fixture::Cfg("3", "BULL.ASC", "/dev/full"));
  ThreeGames(dir);
  th::WriteFile(dir / "SALVO.NDX", "old index");

  th::Result r = maint_fixture::RunMaint(dir);
  ExpectReport(r, maint_fixture::LogOf(dir), 61, "Your Disk is Full!",
               {kInvoked, "SALVO.002 toggled for deletion: GAME OVER", "Updated the ASCII Bulletin .",
                "Updated the ANSI Bulletin "});
  EXPECT_NE(r.out.find("Updated the ANSI Bulletin ..\nOops!"), std::string::npos) << r.out;
  EXPECT_EQ(th::ReadFile(dir / "SALVO.NDX"), "old index");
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
  ExpectReport(r, maint_fixture::LogOf(dir), 58, "No explaination in error routine", {kInvoked});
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
