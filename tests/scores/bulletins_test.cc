// The bulletin writer and the hall of fame, compared byte for byte with
// expected bulletins laid out by hand in golden/.
#include <errno.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/rterror.h"
#include "scores/scores.h"
#include "tests/scores/golden_games.h"
#include "tests/support/harness.h"

namespace {

std::vector<int> errors;
int marks = 0;

// Records every error and carries on, as both programs' handlers do with a
// missing file.
ErrAction Record(int err, int /*line*/) {
  errors.push_back(err);
  return ErrAction::Continue;
}

void CountMark() { ++marks; }

// The errors other than a missing file.
std::vector<int> Unexpected() {
  std::vector<int> out;
  for (int e : errors)
    if (e != kErrNotFound) out.push_back(e);
  return out;
}

std::string Golden(const std::string& name) {
  std::string bytes = th::ReadFile(std::string(SALVO_SOURCE_DIR) + "/tests/scores/golden/" + name);
  EXPECT_FALSE(bytes.empty()) << "missing golden file " << name;
  return bytes;
}

// ESC, 196 and 205 made readable for failure messages.
std::string Visible(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\x1b') out += "<ESC>";
    else if (c == '\xC4') out += '-';
    else if (c == '\xCD') out += '=';
    else out += c;
  }
  return out;
}

void ExpectSameBytes(const std::string& got, const std::string& want, const std::string& what) {
  if (got == want) return;
  std::vector<std::string> g = th::Lines(got), w = th::Lines(want);
  size_t i = 0;
  while (i < g.size() && i < w.size() && g[i] == w[i]) ++i;
  ADD_FAILURE() << what << " differs first at line " << i + 1 << "\n  got:  |"
                << (i < g.size() ? Visible(g[i]) : "<end>") << "|\n  want: |"
                << (i < w.size() ? Visible(w[i]) : "<end>") << "|";
}

using golden::kGames;

class BulletinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    env::SetTestNow("2026-03-07 14:05:09");
    SetErrorHandler(Record);
    errors.clear();
    marks = 0;
    Bulletins = BulletinSettings{"The Harbour BBS", "NULL", "NULL", ""};
  }
  void TearDown() override {
    env::FailNth(0, 0);
    env::SetTestNow("");
    SetErrorHandler(nullptr);
    ASSERT_EQ(chdir(old_cwd_), 0);
  }
  std::string Path(const std::string& name) const { return dir_ / name; }

  void WriteScoreFixture() {
    AppendScore("FRED sank all of GINA's Broadsides on 03-01-2026");
    AppendScore("IVY won the game Vs. HANK by default on 03-04-2026");
    AppendScore("KATE sank all of JACK's Broadsides on 03-06-2026");
  }

  th::TempDir dir_;
  char old_cwd_[4096];
};

enum class ScoreFile { Missing, Empty, Fixture };

struct GoldenCase {
  const char* name;
  bool games;
  ScoreFile scores;
  const char* ascii_golden;  // nullptr: that bulletin switched off
  const char* ansi_golden;
};

TEST_F(BulletinTest, BulletinsMatchTheExpectedBytes) {
  const GoldenCase cases[] = {
      {"games and results", true, ScoreFile::Fixture, "ascii_games_scores.txt",
       "ansi_games_scores.txt"},
      {"no games, no score file", false, ScoreFile::Missing, "ascii_nogames_noscores.txt",
       "ansi_nogames_noscores.txt"},
      {"no games, empty score file", false, ScoreFile::Empty, "ascii_nogames_emptyscores.txt",
       nullptr},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(kScoreFile);
    errors.clear();
    marks = 0;
    if (c.scores == ScoreFile::Empty) th::WriteFile(Path(kScoreFile), "");
    if (c.scores == ScoreFile::Fixture) WriteScoreFixture();
    Bulletins.AsciiBulletin = c.ascii_golden ? Path("ASCII.BLT") : "NULL";
    Bulletins.AnsiBulletin = c.ansi_golden ? Path("ANSI.BLT") : "NULL";
    const std::vector<GameRow> rows = c.games ? kGames : std::vector<GameRow>{};

    WriteBulletins(rows, CountMark);

    EXPECT_EQ(errors, std::vector<int>{});  // a missing score file is no error either
    int written = 0;
    if (c.ascii_golden) {
      ++written;
      ExpectSameBytes(th::ReadFile(Path("ASCII.BLT")), Golden(c.ascii_golden), c.ascii_golden);
    }
    if (c.ansi_golden) {
      ++written;
      ExpectSameBytes(th::ReadFile(Path("ANSI.BLT")), Golden(c.ansi_golden), c.ansi_golden);
    }
    EXPECT_EQ(marks, written * static_cast<int>(rows.size()));
  }
}

// An index entry is outside text: crafted names and a crafted Next keep
// their terminal codes out of both bulletins, and the columns stay put.
TEST_F(BulletinTest, CraftedIndexTextReachesNoBulletinWithItsCodes) {
  Bulletins.AsciiBulletin = Path("ASCII.BLT");
  Bulletins.AnsiBulletin = Path("ANSI.BLT");
  WriteBulletins({GameRow{"AL\x1b[2JICE", "B\aOB\x1b]0;x\a", "PL\x1b" "1", " 12"}}, nullptr);
  const std::string ascii = th::ReadFile(Path("ASCII.BLT"));
  EXPECT_EQ(ascii.find('\x1b'), std::string::npos);
  EXPECT_EQ(ascii.find('\a'), std::string::npos);
  EXPECT_NE(ascii.find("  1 ALICE" + std::string(24, ' ') + "BOB]0;x" + std::string(22, ' ') + "PL1"),
            std::string::npos)
      << Visible(ascii);
  const std::string ansi = th::ReadFile(Path("ANSI.BLT"));
  EXPECT_EQ(ansi.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(ansi.find("\x1b]"), std::string::npos);
  EXPECT_EQ(ansi.find('\a'), std::string::npos);
}

TEST_F(BulletinTest, OnlyUpperCaseNullSwitchesABulletinOff) {
  struct Case {
    const char* ascii;
    const char* ansi;
    std::vector<std::string> files;  // what the folder holds afterwards
  };
  const Case cases[] = {
      {"NULL", "NULL", {}},
      {"null", "NULL", {"null"}},
      {"NULL", "Null", {"Null"}},
      {"a.blt", "b.blt", {"a.blt", "b.blt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ascii) + " / " + c.ansi);
    for (const char* f : {"null", "Null", "a.blt", "b.blt"}) unlink(f);
    marks = 0;
    Bulletins.AsciiBulletin = c.ascii;
    Bulletins.AnsiBulletin = c.ansi;
    WriteBulletins(kGames, CountMark);
    for (const char* f : {"null", "Null", "a.blt", "b.blt"}) {
      bool expected = false;
      for (const std::string& e : c.files) expected |= e == f;
      EXPECT_EQ(th::FileExists(Path(f)), expected) << f;
    }
    EXPECT_EQ(marks, static_cast<int>(c.files.size() * kGames.size()));
  }
  EXPECT_EQ(Unexpected(), std::vector<int>{});
}

TEST_F(BulletinTest, OldBulletinIsReplacedInPlaceThroughALink) {
  // The BBS's text folder often reaches the bulletin through a link.
  const std::string target = Path("real.blt");
  th::WriteFile(target, std::string(5000, 'x'));
  ASSERT_EQ(symlink(target.c_str(), Path("link.blt").c_str()), 0);
  Bulletins.AsciiBulletin = Path("link.blt");

  WriteBulletins({}, nullptr);

  struct stat st;
  ASSERT_EQ(lstat(Path("link.blt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ExpectSameBytes(th::ReadFile(target), Golden("ascii_nogames_noscores.txt"), "linked bulletin");
  EXPECT_EQ(Unexpected(), std::vector<int>{});
}

TEST_F(BulletinTest, ScoreLinesAreCopiedUnchangedWithCrLf) {
  // LF-only and unended lines (a file edited by hand) come out with CR LF;
  // 8-bit characters pass untouched.
  th::WriteFile(Path(kScoreFile), "J\x8eRGEN sank all of BOB's Broadsides on 03-02-2026\n-----\r\nlast");
  Bulletins.AsciiBulletin = Path("a.blt");
  WriteBulletins({}, nullptr);
  const std::string got = th::ReadFile(Path("a.blt"));
  const std::string rule(78, '\xC4');
  const std::string tail = rule + "\r\nJ\x8eRGEN sank all of BOB's Broadsides on 03-02-2026\r\n-----\r\nlast\r\n";
  ASSERT_GE(got.size(), tail.size());
  EXPECT_EQ(Visible(got.substr(got.size() - tail.size())), Visible(tail));
}

TEST_F(BulletinTest, LongBbsNames) {
  struct Case {
    size_t length;
    std::string line2;       // header line 2
    std::string hof_centre;  // blanks before the name in the hall of fame
  };
  const std::string credit = kCreditText;
  const std::string name60(60, 'N'), name85(85, 'N');
  const Case cases[] = {
      // 58 characters still fit: the credit text follows at once, in column 59.
      {58, std::string(58, 'N') + credit, std::string(11, ' ')},
      // Longer names (the maintenance utility uses the name as read) are cut
      // to 57 there, so the credit text keeps its column and a blank.
      {60, std::string(57, 'N') + " " + credit, std::string(10, ' ')},
      {85, std::string(57, 'N') + " " + credit, ""},
  };
  th::WriteFile(Path(kScoreFile), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Bulletins.BBSName = std::string(c.length, 'N');
    Bulletins.AsciiBulletin = Path("a.blt");
    WriteBulletins({}, nullptr);
    std::vector<std::string> lines = th::Lines(th::ReadFile(Path("a.blt")));
    ASSERT_GE(lines.size(), 13u);
    EXPECT_EQ(lines[1], c.line2);
    EXPECT_EQ(lines[12], c.hof_centre + Bulletins.BBSName);
  }
  EXPECT_EQ(Unexpected(), std::vector<int>{});
}

TEST_F(BulletinTest, FileErrorsGoToTheHandler) {
  struct Case {
    const char* name;
    std::string path;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"folder missing", Path("nofolder/BULLETIN.TXT"), {kErrPathNotFound}},
      {"disk full", "/dev/full", {kErrDiskFull}},
  };
  WriteScoreFixture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    Bulletins.AsciiBulletin = c.path;
    Bulletins.AnsiBulletin = "NULL";
    WriteBulletins(kGames, nullptr);
    EXPECT_EQ(errors, c.want);
  }
}

TEST_F(BulletinTest, UnreadableScoreFileGoesToTheHandler) {
  ASSERT_EQ(mkdir(Path(kScoreFile).c_str(), 0755), 0);
  Bulletins.AsciiBulletin = Path("a.blt");
  WriteBulletins({}, nullptr);
  EXPECT_EQ(errors, std::vector<int>{kErrAccess});
  // What could be written is there: the status section alone.
  ExpectSameBytes(th::ReadFile(Path("a.blt")), Golden("ascii_nogames_noscores.txt"), "bulletin");
}

TEST_F(BulletinTest, AppendScoreAddsBothLinesOrNothing) {
  AppendScore("BOB sank all of ALICE's Broadsides on 03-11-1991");
  AppendScore("BOB won the game Vs. ALICE by default on 03-11-1991");
  const std::string both =
      "BOB sank all of ALICE's Broadsides on 03-11-1991\r\n-----\r\n"
      "BOB won the game Vs. ALICE by default on 03-11-1991\r\n-----\r\n";
  EXPECT_EQ(th::ReadFile(Path(kScoreFile)), both);
  EXPECT_EQ(Unexpected(), std::vector<int>{});

  // The write after the open fails: the handler hears of it, and no half
  // result is left behind.
  env::FailNth(2, ENOSPC);
  AppendScore("CAROL sank all of DAVE's Broadsides on 03-12-1991");
  EXPECT_EQ(errors, std::vector<int>{kErrDiskFull});
  EXPECT_EQ(th::ReadFile(Path(kScoreFile)), both);
}

// What an append finds at the end of the score file and what it leaves: a
// torn line from a writer that died is cut, a long foreign line is ended, a
// result that lost its "-----" gets it, and an owed result is written only
// when no line from the place its mark keeps on holds it: the same text
// before that place is another game's (a rematch the same day).
TEST_F(BulletinTest, AppendScoreMendsWhatItFindsAtTheEnd) {
  const std::string a = "ALICE sank all of BOB's Broadsides on 03-06-2026";
  const std::string c = "CAROL won the game Vs. DAN by default on 03-07-2026";
  const std::string sep = "\r\n-----\r\n";
  const std::string foreign(300, 'z');
  // More results than one piece of the search holds.
  std::string many;
  while (many.size() < 100 * 1024) many += a + sep;
  const int64_t kNew = -2;  // a result written for the first time
  const int64_t at_a = static_cast<int64_t>((a + sep).size());
  struct Case {
    const char* name;
    std::string before;
    int64_t owed_from;  // kNew, or the place the mark keeps (-1: none)
    std::string after;
  } cases[] = {
      {"no file", "", kNew, c + sep},
      {"torn line cut", a + sep + "CAROL won the ga", kNew, a + sep + c + sep},
      {"torn first line cut", "CAR", kNew, c + sep},
      {"torn separator", a + "\r\n--", kNew, a + sep + c + sep},
      {"result without separator", a + "\r\n", kNew, a + sep + c + sep},
      {"long foreign line kept", a + sep + foreign, kNew, a + sep + foreign + "\r\n" + c + sep},
      {"twice over when it is new", c + sep, kNew, c + sep + c + sep},
      {"there already", a + sep + c + sep, at_a, a + sep + c + sep},
      {"there after other results", a + sep + a + sep + c + sep + a + sep, at_a, a + sep + a + sep + c + sep + a + sep},
      {"there without separator", a + sep + c + "\r\n", at_a, a + sep + c + sep},
      {"its torn try cut", a + sep + "CAROL won the ga", at_a, a + sep + c + sep},
      {"not there", a + sep, at_a, a + sep + c + sep},
      {"the same text before the place", c + sep + a + sep, static_cast<int64_t>((c + sep + a + sep).size()),
       c + sep + a + sep + c + sep},
      {"the same text just before the place", a + sep + c + sep, static_cast<int64_t>((a + sep + c + sep).size()),
       a + sep + c + sep + c + sep},
      {"only inside another line", "X" + c + sep, 0, "X" + c + sep + c + sep},
      {"a place past the end", a + sep, 5000, a + sep + c + sep},
      {"there beyond the first piece", many + c + sep + many, 0, many + c + sep + many},
      {"a mark without its place: the last lines", c + sep + a + sep, -1, c + sep + a + sep},
      {"a mark without its place, long after", c + sep + many, -1, c + sep + many + c + sep},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::remove(Path(kScoreFile).c_str());
    if (!k.before.empty()) th::WriteFile(Path(kScoreFile), k.before);
    EXPECT_EQ(k.owed_from == kNew ? AppendScore(c) : AppendOwedScore(c, k.owed_from), kOk);
    EXPECT_EQ(Visible(th::ReadFile(Path(kScoreFile))), Visible(k.after));
  }
  EXPECT_EQ(Unexpected(), std::vector<int>{});
}

// The place a mark keeps: the next result starts a line there or further
// on, whatever the end of the file holds.
TEST_F(BulletinTest, ScoreFileEndIsWhereTheNextResultStartsAtTheEarliest) {
  const std::string a = "ALICE sank all of BOB's Broadsides on 03-06-2026";
  const std::string c = "CAROL won the game Vs. DAN by default on 03-07-2026";
  const std::string sep = "\r\n-----\r\n";
  struct Case {
    const char* name;
    std::string before;  // "-": no file
    size_t end;
  } cases[] = {
      {"no file", "-", 0},
      {"empty", "", 0},
      {"whole results", a + sep, (a + sep).size()},
      {"a torn line", a + sep + "CAROL won the ga", (a + sep).size()},
      {"a torn first line", "CAR", 0},
      {"a result without separator", a + "\r\n", (a + "\r\n").size()},
      {"a long foreign line", a + sep + std::string(300, 'z'), (a + sep).size() + 300},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::remove(Path(kScoreFile).c_str());
    if (k.before != "-") th::WriteFile(Path(kScoreFile), k.before);
    int64_t end = -1;
    EXPECT_EQ(ScoreFileEnd(&end), kOk);
    EXPECT_EQ(end, static_cast<int64_t>(k.end));
    ASSERT_EQ(AppendScore(c), kOk);
    const std::string after = th::ReadFile(Path(kScoreFile));
    const size_t at = after.find(c + sep, k.end);
    ASSERT_NE(at, std::string::npos) << Visible(after);
    EXPECT_TRUE(at == 0 || after[at - 1] == '\n');
  }
  EXPECT_EQ(Unexpected(), std::vector<int>{});
}

// A failure at any one file operation of an append: reported, and the file
// holds the result whole or not at all, as the answer says (a close that
// fails after the synced write leaves it in).
TEST_F(BulletinTest, AppendScoreIsWholeOrNothingAtEveryFailure) {
  const std::string before = "FRED sank all of GINA's Broadsides on 03-01-2026\r\n-----\r\n";
  const std::string line = "IVY won the game Vs. HANK by default on 03-04-2026";
  for (int err : {ENOSPC, EIO}) {
    for (long nth = 1;; ++nth) {
      SCOPED_TRACE(std::to_string(err) + " at operation " + std::to_string(nth));
      th::WriteFile(Path(kScoreFile), before);
      errors.clear();
      env::FailNth(nth, err);
      int rc = AppendScore(line);
      long ops = env::FileOpCount();
      env::FailNth(0, 0);
      const std::string now = th::ReadFile(Path(kScoreFile));
      if (ops < nth) {  // nothing failed: the whole append
        EXPECT_EQ(rc, kOk);
        EXPECT_EQ(now, before + line + "\r\n-----\r\n");
        break;
      }
      EXPECT_TRUE(now == before || now == before + line + "\r\n-----\r\n") << Visible(now);
      EXPECT_EQ(rc == kOk, now != before);
      EXPECT_EQ(errors.size(), 1u) << "every failure is reported";
    }
  }
}

// The hall of fame is the score file copied in pieces: long lines of any
// bytes (NULs of a sparse file included) and every kind of line end come
// out as they were, each line ended by CR LF.
TEST_F(BulletinTest, HallOfFameCopiesAnyScoreFileInPieces) {
  std::string scores;
  scores += std::string(200000, '\0') + "\r\n";  // a hole's worth of NULs
  scores += "cr only\rlf only\ncr lf\r\n\r\n";
  scores += std::string(70000, 'y') + "\r";        // CR at a piece's end
  scores += "\n" + std::string(65535, 'w') + "\r\n";  // LF at the next one's start
  scores += "last";
  th::WriteFile(Path(kScoreFile), scores);
  Bulletins.AsciiBulletin = Path("a.blt");
  WriteBulletins({}, nullptr);
  const std::string got = th::ReadFile(Path("a.blt"));
  const std::string rule(78, '\xC4');
  const std::string want = rule + "\r\n" + std::string(200000, '\0') + "\r\ncr only\r\nlf only\r\ncr lf\r\n\r\n" +
                           std::string(70000, 'y') + "\r\n" + std::string(65535, 'w') + "\r\nlast\r\n";
  ASSERT_GE(got.size(), want.size());
  EXPECT_TRUE(got.substr(got.size() - want.size()) == want) << "the copy differs";
  EXPECT_EQ(Unexpected(), std::vector<int>{});
}

// A bulletin that would be written over a data file is refused by name
// (in any case) or through a link or a second name of the same file.
TEST_F(BulletinTest, BulletinPathsThatNameADataFileAreRefused) {
  for (const char* f : {"SALVO.CFG", "OTHER.CFG", "SALVO.NDX", "SALVO.SCR", "SALVO.INS", "SALVO.007"})
    th::WriteFile(Path(f), "data");
  ASSERT_EQ(symlink("SALVO.SCR", Path("scores.lnk").c_str()), 0);
  ASSERT_EQ(symlink("SALVO.042", Path("game.lnk").c_str()), 0);  // a game that is not there yet
  ASSERT_EQ(link(Path("SALVO.007").c_str(), Path("hard.blt").c_str()), 0);
  ASSERT_EQ(mkdir(Path("text").c_str(), 0755), 0);
  // The log kept in another folder, the data folder's name a link to it.
  th::WriteFile(Path("text/maint.log"), "data");
  ASSERT_EQ(symlink("text/maint.log", Path("SALVOMNT.LOG").c_str()), 0);
  struct Case {
    std::string path;
    const char* names;  // "" = allowed
  } cases[] = {
      {"SALVO.CFG", "the configuration file SALVO.CFG"},
      {"OTHER.CFG", "the configuration file OTHER.CFG"},
      {"./SALVO.NDX", "the game index SALVO.NDX"},
      {"salvo.scr", "the score file SALVO.SCR"},
      {"SALVOMNT.LOG", "the maintenance log SALVOMNT.LOG"},
      {"SALVO.INS", "the instruction file SALVO.INS"},
      {"SALVO.999", "a game file SALVO.999"},
      {Path("SALVO.001"), "a game file SALVO.001"},
      {"scores.lnk", "the score file SALVO.SCR"},
      {"game.lnk", "a game file SALVO.042"},
      {"hard.blt", "a game file SALVO.007"},
      {"NULL", ""},
      {"BULLETIN.ASC", ""},
      {"text/SALVO.SCR", ""},  // a file of the same name in another folder
      {"text/maint.log", "the maintenance log SALVOMNT.LOG"},
      {"SALVO.1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string why = BulletinPathRefusal(c.path, 8, "OTHER.CFG");
    if (*c.names == 0) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_EQ(why, "The bulletin path of SALVO.CFG line 8, " + c.path + ", is " + c.names +
                         ": give the bulletin a file of its own");
    }
  }
}

// A bulletin of its own in the data folder (one name, none of the data
// files' names) is told apart without a look at the data files: on a file
// server each look is a round trip of every start-up.
TEST_F(BulletinTest, ABulletinOfItsOwnInTheDataFolderNeedsNoLookAtTheDataFiles) {
  for (const char* f : {"SALVO.NDX", "SALVO.SCR", "BULL.ASC"}) th::WriteFile(Path(f), "data");
  for (const char* path : {"BULL.ASC", "BULL.ANS"}) {  // there, and not there yet
    SCOPED_TRACE(path);
    PathLooks looks;
    EXPECT_EQ(BulletinPathRefusal(path, 7, "SALVO.CFG", &looks), "");
    EXPECT_TRUE(looks.looks.empty()) << looks.looks.begin()->first;
  }
}

// Eight processes appending at once: every result is there, whole, once,
// each followed by its "-----" (the end is taken under the lock, never by
// O_APPEND, which several NFS clients tear).
TEST_F(BulletinTest, AppendsFromManyProcessesAtOnceAllStayWhole) {
  const int kWriters = 8, kEach = 50;
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < kEach; ++i) {
        const std::string line = "W" + std::to_string(w) + "N" + std::to_string(i) +
                                 " sank all of LOSER's Broadsides on 03-07-2026";
        if (AppendScore(line) != kOk) _exit(1);
      }
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  std::vector<std::string> lines = th::Lines(th::ReadFile(Path(kScoreFile)));
  ASSERT_EQ(lines.size(), static_cast<size_t>(2 * kWriters * kEach));
  std::set<std::string> results;
  for (size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_EQ(lines[i + 1], "-----") << i;
    results.insert(lines[i]);
  }
  EXPECT_EQ(results.size(), static_cast<size_t>(kWriters * kEach));
}

}  // namespace

