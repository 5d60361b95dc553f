// A board in use for the tests of salvomnt --check, written with the
// store's own encoders, and the check run on a folder.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "store/gameindex.h"
#include "tests/maint/maint_fixture.h"
#include "tests/support/games.h"

namespace check_fixture {

inline const std::string kSound = "Checked 4 games, 4 index entries, 2 results, 2 bulletins: all sound";
inline const std::string kOneFinding =
    "Checked 4 games, 4 index entries, 2 results, 2 bulletins: 1 finding - salvomnt(8) says what each means and "
    "what to do";
inline const std::string kScores =
    "HAL won the game Vs. IVY by default on 02-11-2026\r\n-----\r\n"
    "FRED sank all of GINA's Broadsides on 03-05-2026\r\n-----\r\n";

// A board in use, as the door leaves it: ALICE waits for an opponent; BOB
// hit CAROL once and missed, CAROL to move; DAVE needs one more hit on
// ERIN; FRED sank GINA's fleet and the result is in the score file.
struct DataFolder {
  th::Config cfg = maint_fixture::Cfg("100", "BULL.ASC", "BULL.ANS");
  std::map<int, GameRecord> games;
  std::vector<IndexEntry> entries;  // entry n at [n - 1]
  std::string scores = kScores;

  DataFolder() {
    games[1] = games::Waiting("ALICE");
    GameRecord& g2 = games[2] = games::Joined("BOB", "CAROL");
    g2.Fleet2[1][1] = g2.Shots1[1][1] = 1;  // 0A: a hit on the Submarine
    g2.Shots1[10][10] = 6;                  // 9J: a miss
    g2.HolesLeft2 = 13;
    g2.GuessCount = 2;
    g2.GameStatus = 2;
    games[3] = games::NearlyWon("DAVE", "ERIN");
    GameRecord& g4 = games[4] = games::NearlyWon("FRED", "GINA");
    g4.Fleet2[7][5] = g4.Shots1[7][5] = 1;
    g4.HolesLeft2 = 0;
    g4.GuessCount = 14;
    g4.GameStatus = 4;
    g4.GameOver = 1;
    const char* next[] = {"---", "PL2", "PL1", "W-1"};
    for (int n = 1; n <= 4; ++n) entries.push_back(games::EntryFor(games[n], next[n - 1]));
  }

  void Write(const th::TempDir& dir) const {
    th::WriteConfig(dir.path(), cfg);
    for (const auto& [n, g] : games) th::WriteFile(dir / GameFileName(n), games::RecordBytes(g));
    std::string index;
    for (const IndexEntry& e : entries) index += games::EntryBytes(e);
    th::WriteFile(dir / kIndexFile, index);
    th::WriteFile(dir / "SALVO.SCR", scores);
    for (const char* b : {"BULL.ASC", "BULL.ANS"}) th::WriteFile(dir / b, " \r\nThe Harbour BBS\r\n");
  }
};

// `as_nobody`: as a user whom file modes keep out (maint_fixture::AsNobody).
inline th::Result RunCheck(const th::TempDir& dir, bool as_nobody = false) {
  std::vector<std::string> argv{th::SalvomntBin(), "--check"};
#ifndef _WIN32
  if (as_nobody) argv = maint_fixture::AsNobody(argv);
#else
  (void)as_nobody;  // Windows keeps no one out by these modes: no such rows there
#endif
  if (argv.empty()) return {"", "setpriv (util-linux) is needed to run as nobody", -1};
  return th::Run(argv, dir.path(), "", {{"SALVO_TEST_NOW", th::kTestNow}});
}

}  // namespace check_fixture
