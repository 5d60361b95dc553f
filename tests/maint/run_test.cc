// Complete maintenance runs of the real program on fixture folders.
#include <string>
#include <vector>

#include "tests/maint/maint_fixture.h"

namespace {

using maint_fixture::BulletinRow;
using maint_fixture::DaysAgo;
using maint_fixture::IndexRecord;
using maint_fixture::InPlay;
using maint_fixture::kCompleted;
using maint_fixture::kInvoked;
using maint_fixture::MakeGame;
using maint_fixture::PutGame;

TEST(MaintRun, FiveGamesWithTheSecondFinished) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), maint_fixture::Cfg("5", "BULL.ASC", "BULL.ANS"));
  std::string g1 = PutGame(dir, 1, InPlay("ALICE", "BOB", 12));
  PutGame(dir, 2, MakeGame("CAROL", "DAVE", 4, 30, DaysAgo(3)));
  std::string g3 = PutGame(dir, 3, MakeGame("ERIN", "FRANK", 2, 40, DaysAgo(44)));
  std::string g4 = PutGame(dir, 4, MakeGame("GRACE", "**", 0, 0, "**"));
  std::string g5 = PutGame(dir, 5, MakeGame("HEIDI", "IVAN", 1, 7, DaysAgo(10)));
  std::string stale;
  for (int i = 0; i < 5; ++i) stale += IndexRecord("OLD", "ENTRY", "W-1", " 99", 1);
  th::WriteFile(dir / "SALVO.NDX", stale);

  th::Result r = maint_fixture::RunMaint(dir);
  EXPECT_EQ(r.status, 0) << r.err;

  EXPECT_EQ(r.out,
            "\n"
            "Opening [SALVO.CFG] as data file.\n"
            "\n" +
                std::string(32, ' ') + "The Harbour BBS\n\n" + std::string(15, ' ') +
                "Multiplayer Broadside Door Daily Maintenance Utility\n\n" + std::string(14, ' ') +
                "Broadside Ver 3.4 - the daily clean-up of the fleet\n" + std::string(29, ' ') +
                "Multinode BBS Edition\n\n"
                "Searching the Database  .....\n"
                "\n"
                "Time to Delete any finished games .\n"
                "\n"
                "Renaming files! ...\n"
                "Creating new Index file .....\n"
                "Updated the ASCII Bulletin .....\n"
                "Updated the ANSI Bulletin ....\n" +
                kCompleted + "\n");
  EXPECT_EQ(maint_fixture::LogOf(dir), maint_fixture::LogText({kInvoked, "SALVO.002 toggled for deletion: GAME OVER",
                                         "Updated Index File", "Updated the ASCII Bulletin .",
                                         "Updated the ANSI Bulletin ", kCompleted}));

  // 3, 4 and 5 moved down by one, records untouched.
  EXPECT_EQ(th::ReadFile(dir / "SALVO.001"), g1);
  EXPECT_EQ(th::ReadFile(dir / "SALVO.002"), g3);
  EXPECT_EQ(th::ReadFile(dir / "SALVO.003"), g4);
  EXPECT_EQ(th::ReadFile(dir / "SALVO.004"), g5);
  EXPECT_FALSE(th::FileExists(dir / "SALVO.005"));

  std::string ndx = th::ReadFile(dir / "SALVO.NDX");
  ASSERT_EQ(ndx.size(), 4u * 59);
  // Game 1 of the new numbering: Tag 2 for the door's GameFlag "N".
  EXPECT_EQ(ndx.substr(0, 59), IndexRecord("ALICE", "BOB", "PL1", " 12", 2));
  const std::vector<std::string> rest = {IndexRecord("ERIN", "FRANK", "PL2", " 40", 0),
                                         IndexRecord("GRACE", "**", "---", " 0", 0),
                                         IndexRecord("HEIDI", "IVAN", "PL1", " 7", 0)};
  for (size_t j = 0; j < rest.size(); ++j) {
    std::string rec = ndx.substr((j + 1) * 59, 59);
    EXPECT_EQ(rec.substr(0, 57), rest[j].substr(0, 57)) << "record " << j + 2;
    int tag = static_cast<unsigned char>(rec[57]) | static_cast<unsigned char>(rec[58]) << 8;
    EXPECT_TRUE(tag == 1 || tag == 2) << "record " << j + 2 << " tag " << tag;
  }

  std::string ascii = th::ReadFile(dir / "BULL.ASC");
  EXPECT_EQ(th::Lines(ascii).at(1).substr(0, 15), "The Harbour BBS");
  EXPECT_EQ(maint_fixture::BulletinRows(ascii),
            (std::vector<std::string>{BulletinRow(1, "ALICE", "BOB", "PL1", 12),
                                      BulletinRow(2, "ERIN", "FRANK", "PL2", 40),
                                      BulletinRow(3, "GRACE", "**", "---", 0),
                                      BulletinRow(4, "HEIDI", "IVAN", "PL1", 7)}));
  std::string ansi = th::ReadFile(dir / "BULL.ANS");
  EXPECT_NE(ansi.find("\x1b[0;33;1mPlay me - I dare you!"), std::string::npos);
  EXPECT_EQ(maint_fixture::BulletinRows(th::StripAnsi(ansi)), maint_fixture::BulletinRows(ascii));
}

TEST(MaintRun, NoGapNothingRemovedAndNoOldIndex) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), maint_fixture::Cfg("3"));
  std::vector<std::string> bytes = {PutGame(dir, 1, MakeGame("ALICE", "BOB", 2, 5, DaysAgo(0), "Y")),
                                    PutGame(dir, 2, InPlay("CAROL", "DAVE")),
                                    PutGame(dir, 3, InPlay("ERIN", "FRANK"))};

  th::Result r = maint_fixture::RunMaint(dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(maint_fixture::FromSearch(r.out), "Searching the Database  ...\n"
                                   "\n"
                                   "Time to Delete any finished games \n"
                                   "\n"
                                   "Renaming files! \n"
                                   "Creating new Index file ....\n"
                                   "\n"
                                   "\n" +
                                       kCompleted + "\n");
  EXPECT_EQ(maint_fixture::LogOf(dir), maint_fixture::LogText({kInvoked, "Updated Index File", kCompleted}));
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(th::ReadFile(dir / GameFileName(n)), bytes[n - 1]);
  std::string ndx = th::ReadFile(dir / "SALVO.NDX");
  ASSERT_EQ(ndx.size(), 3u * 59);
  // GameFlag "Y" gives game 1 the Tag 1.
  EXPECT_EQ(ndx.substr(0, 59), IndexRecord("ALICE", "BOB", "PL2", " 5", 1));
  EXPECT_EQ(ndx.substr(59, 57), IndexRecord("CAROL", "DAVE", "PL1", " 12", 0).substr(0, 57));
}

TEST(MaintRun, IdleLimitDamagedRecordAndBadMonth) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), maint_fixture::Cfg("4"));
  PutGame(dir, 1, MakeGame("ALICE", "BOB", 1, 9, DaysAgo(45)));
  std::string g2 = PutGame(dir, 2, MakeGame("CAROL", "DAVE", 2, 9, DaysAgo(44)));
  th::WriteFile(dir / "SALVO.003", std::string(100, ' '));
  std::string g4 = PutGame(dir, 4, MakeGame("ERIN", "FRANK", 1, 3, "13-40-25 10:00"));

  th::Result r = maint_fixture::RunMaint(dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(maint_fixture::LogOf(dir),
            maint_fixture::LogText({kInvoked, "SALVO.001 toggled for deletion: 45 Days since " + DaysAgo(45).substr(0, 8) + ".",
                         "SALVO.003 toggled for deletion: DAMAGED", "Updated Index File", kCompleted}));
  EXPECT_NE(maint_fixture::FromSearch(r.out).find("Time to Delete any finished games ..\n\nRenaming files! ..\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(th::ReadFile(dir / "SALVO.001"), g2);
  EXPECT_EQ(th::ReadFile(dir / "SALVO.002"), g4);
  EXPECT_FALSE(th::FileExists(dir / "SALVO.003"));
  EXPECT_FALSE(th::FileExists(dir / "SALVO.004"));
  EXPECT_EQ(th::FileSize(dir / "SALVO.NDX"), 2 * 59);
}

TEST(MaintRun, FinishedGameIdleSixtyDaysEmptiesEverything) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), maint_fixture::Cfg("1", "BULL.ASC"));
  PutGame(dir, 1, MakeGame("ALICE", "BOB", 4, 50, DaysAgo(60)));
  th::WriteFile(dir / "SALVO.NDX", IndexRecord("ALICE", "BOB", "W-1", " 50", 2));

  th::Result r = maint_fixture::RunMaint(dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(maint_fixture::LogOf(dir),
            maint_fixture::LogText({kInvoked, "SALVO.001 toggled for deletion: GAME OVER",
                         "SALVO.001 toggled for deletion: 60 Days since " + DaysAgo(60).substr(0, 8) + ".",
                         "Updated Index File", "Updated the ASCII Bulletin .", kCompleted}));
  EXPECT_EQ(maint_fixture::FromSearch(r.out), "Searching the Database  .\n"
                                   "\n"
                                   "Time to Delete any finished games .\n"
                                   "\n"
                                   "Renaming files! \n"
                                   "Creating new Index file .\n"
                                   "Updated the ASCII Bulletin .\n"
                                   "\n" +
                                       kCompleted + "\n");
  EXPECT_FALSE(th::FileExists(dir / "SALVO.001"));
  EXPECT_EQ(th::FileSize(dir / "SALVO.NDX"), 0);
  std::string ascii = th::ReadFile(dir / "BULL.ASC");
  EXPECT_FALSE(ascii.empty());
  EXPECT_TRUE(maint_fixture::BulletinRows(ascii).empty());
}

TEST(MaintRun, NoGamesLeavesIndexAndBulletinsAlone) {
  struct Case {
    const char* max_games;
    std::vector<int> games;
    int marks;
  };
  for (const Case& c : {Case{"0", {1, 2}, 0}, Case{"5", {}, 5}, Case{"-3", {1}, 0}}) {
    SCOPED_TRACE(c.max_games);
    th::TempDir dir;
    th::WriteConfig(dir.path(), maint_fixture::Cfg(c.max_games, "BULL.ASC", "BULL.ANS"));
    std::vector<std::string> bytes;
    for (int n : c.games) bytes.push_back(PutGame(dir, n, MakeGame("ALICE", "BOB", 4, 50, DaysAgo(90))));
    th::WriteFile(dir / "SALVO.NDX", "old index");
    // The log of an earlier run goes.
    th::WriteFile(dir / "SALVOMNT.LOG", std::string(500, 'x'));

    th::Result r = maint_fixture::RunMaint(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(maint_fixture::FromSearch(r.out), "Searching the Database  " + std::string(c.marks, '.') +
                                         "\n"
                                         "\n"
                                         "No games are presently underway...\n"
                                         "You don't need me...quitting..sob sob.\n"
                                         "\n" +
                                         kCompleted + "\n");
    EXPECT_EQ(maint_fixture::LogOf(dir), maint_fixture::LogText({kInvoked, "No games are presently underway...", kCompleted}));
    EXPECT_EQ(th::ReadFile(dir / "SALVO.NDX"), "old index");
    EXPECT_FALSE(th::FileExists(dir / "BULL.ASC"));
    EXPECT_FALSE(th::FileExists(dir / "BULL.ANS"));
    for (size_t i = 0; i < c.games.size(); ++i)
      EXPECT_EQ(th::ReadFile(dir / GameFileName(c.games[i])), bytes[i]);
  }
}

TEST(MaintRun, FilesOneTwoAndFiveOnly) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), maint_fixture::Cfg("5"));
  std::string g1 = PutGame(dir, 1, InPlay("ALICE", "BOB"));
  std::string g2 = PutGame(dir, 2, InPlay("CAROL", "DAVE"));
  std::string g5 = PutGame(dir, 5, InPlay("ERIN", "FRANK"));

  th::Result r = maint_fixture::RunMaint(dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string want =
      "Searching the Database  .....\n"
      "\n"
      "Time to Delete any finished games \n"
      "\n"
      "Renaming files! .\n";
  EXPECT_EQ(maint_fixture::FromSearch(r.out).substr(0, want.size()), want);
  EXPECT_EQ(th::ReadFile(dir / "SALVO.001"), g1);
  EXPECT_EQ(th::ReadFile(dir / "SALVO.002"), g2);
  EXPECT_EQ(th::ReadFile(dir / "SALVO.003"), g5);
  EXPECT_FALSE(th::FileExists(dir / "SALVO.005"));
  std::string ndx = th::ReadFile(dir / "SALVO.NDX");
  ASSERT_EQ(ndx.size(), 3u * 59);
  EXPECT_EQ(ndx.substr(2 * 59, 57), IndexRecord("ERIN", "FRANK", "PL1", " 12", 0).substr(0, 57));
}

// MaxGames is used as read: more than 100 games fit, and the search ends at
// 999, the last number with three digits.
TEST(MaintRun, MaxGamesAbove100) {
  struct Case {
    const char* max_games;
    std::vector<int> games;
    int marks;
  };
  std::vector<int> many;
  for (int n = 1; n <= 101; ++n) many.push_back(n);
  many.push_back(130);
  for (const Case& c : {Case{"150", many, 150}, Case{"1200", {999}, 999}}) {
    SCOPED_TRACE(c.max_games);
    th::TempDir dir;
    th::WriteConfig(dir.path(), maint_fixture::Cfg(c.max_games));
    std::string last;
    for (int n : c.games) last = PutGame(dir, n, InPlay("P" + std::to_string(n), "Q"));

    th::Result r = maint_fixture::RunMaint(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Searching the Database  " + std::string(c.marks, '.') + "\n"), std::string::npos);
    EXPECT_EQ(th::ReadFile(dir / GameFileName(static_cast<int>(c.games.size()))), last);
    EXPECT_FALSE(th::FileExists(dir / GameFileName(c.games.back())));
    std::string ndx = th::ReadFile(dir / "SALVO.NDX");
    ASSERT_EQ(ndx.size(), c.games.size() * 59);
    EXPECT_EQ(ndx.substr(ndx.size() - 59, 25), maint_fixture::Pad("P" + std::to_string(c.games.back()), 25));
  }
}

}  // namespace

// The web page of configuration line 9, after the bulletins, from the kept
// games in their new numbers; one that cannot be written is reported on
// the screen and in the log (and never as updated), and the run ends as
// complete but for the page. A league file salvonet cannot work with is
// told after the opening, and changes nothing else.
TEST(MaintRun, TheWebPageAndOneThatCannotBeWritten) {
  struct Case {
    std::string page;
    int status;
    std::string shown;  // after the ANSI bulletin's line
    std::string logged;
    std::string league = "";  // SALVO.NET
    std::string told = "";    // of it, after the first line
  } cases[] = {
      {"WEB.HTM", 0, "Updated the Web Page ...", "Updated the Web Page ."},
      {"nofolder/WEB.HTM", 1, "Can't write the web page nofolder/WEB.HTM (error 76: its folder does not exist); the old page stays",
       "Can't write the web page nofolder/WEB.HTM (error 76: its folder does not exist); the old page stays"},
      {"WEB.HTM", 0, "Updated the Web Page ...", "Updated the Web Page .",
       "League TESTLG\nBoard HUB\nAdress 1:100/1\nHub 1:100/1\n",
       "SALVO.NET line 3: unknown setting \"Adress\" - salvonet and the door's league games stop until it is mended"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    th::TempDir dir;
    th::Config cfg = maint_fixture::Cfg("3", "NULL", "BULL.ANS");
    cfg.web_page = c.page;
    th::WriteConfig(dir.path(), cfg);
    PutGame(dir, 1, MakeGame("CAROL", "DAVE", 4, 30, DaysAgo(3)));
    PutGame(dir, 2, InPlay("ALICE", "BOB", 12));
    PutGame(dir, 3, MakeGame("GRACE", "**", 0, 0, "**"));
    if (!c.league.empty()) th::WriteFile(dir / "SALVO.NET", c.league);
    th::Result r = maint_fixture::RunMaint(dir);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find("Updated the ANSI Bulletin ..\n" + c.shown + "\n"), std::string::npos) << r.out;
    std::vector<std::string> logged = {kInvoked, "SALVO.001 toggled for deletion: GAME OVER", "Updated Index File",
                                       "Updated the ANSI Bulletin ", c.logged, kCompleted};
    if (!c.told.empty()) {
      logged.insert(logged.begin() + 1, c.told);
      EXPECT_NE(r.out.find(c.told + "\nSearching the Database  "), std::string::npos) << r.out;
    }
    EXPECT_EQ(maint_fixture::LogOf(dir), maint_fixture::LogText(logged));
    EXPECT_EQ(th::ReadFile(dir / "SALVO.NDX").size(), 2u * 59);
    if (c.status != 0) continue;
    const std::string page = th::ReadFile(dir / c.page);
    EXPECT_NE(page.find("<tr><td><a href=#g1>1</a><td>ALICE<td>BOB<td>ALICE<td>12\n"), std::string::npos) << page;
    EXPECT_NE(page.find("<tr><td>2<td>GRACE<td>Play me - I dare you!\n"), std::string::npos);
    EXPECT_EQ(page.find("CAROL"), std::string::npos);
  }
}
