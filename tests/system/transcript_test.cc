// Whole visits with colour on, compared byte for byte with the transcripts
// in tests/golden: every colour change, one-shot attribute, bell and line
// end a caller's terminal receives. A screen rewritten in another shape
// must send exactly these bytes.
//
// SALVO_UPDATE_GOLDEN=1 writes the transcripts afresh from the door as
// built (only after a change meant to alter what callers see).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/game.h"
#include "store/gameindex.h"
#include "tests/support/games.h"
#include "tests/support/harness.h"

namespace {

struct Stored {
  int number;
  GameRecord record;
};

struct Visit {
  const char* name;  // tests/golden/<name>.ansi
  std::string caller;
  std::vector<Stored> games;
  std::vector<IndexEntry> index;
  std::string keys;  // after the log-on keys; goodbye follows
};

GameRecord WithMessageForAlice() {
  GameRecord g = games::Joined("ALICE", "BOB");
  g.MessageFor1 = "Ahoy Alice, mind the reef at 4d";
  return g;
}

GameRecord Finished() {
  GameRecord g = games::NearlyWon("ALICE", "BOB");
  g.Fleet2[7][5] = g.Shots1[7][5] = 1;
  g.HolesLeft2 = 0;
  g.GuessCount = 14;
  g.GameOver = 1;
  g.GameStatus = 4;
  g.Shots2[10][10] = 6;  // one miss of Bob's
  return g;
}

IndexEntry Entry(const std::string& p1, const std::string& p2, const std::string& next,
                 const std::string& guesses) {
  return IndexEntry{p1, p2, next, guesses, 1};
}

std::vector<Visit> Visits() {
  const IndexEntry joined = Entry("ALICE", "BOB", "PL1", "0");
  return {
      // A new game, with a refused spot and a refused direction on the way.
      {"new_game", "ALICE", {}, {},
       "B\r0a\rj\r0a\r\r2a\rq\rj\r4a\rj\r6a\rj\r\r"},
      {"join", "BOB", {{1, games::Waiting("ALICE")}}, {Entry("ALICE", "**", "---", "0")},
       "J\r\r9j\ry\r9h\ry\r9f\ry\r9d\ry\r\r"},
      // An invalid number, a hit, a shot called before, a miss, a shot out
      // of turn, the guesses, then the save.
      {"turn", "ALICE", {{1, games::Joined("ALICE", "BOB")}}, {joined},
       "M\r0\r1\r0a\r\r0a\r9j\r9i\rS\r\r"},
      // A message delivered and answered, then another left with L.
      {"message", "ALICE", {{1, WithMessageForAlice()}}, {joined},
       "M\r1\r\rFair winds, Bob\r\rL\rSecond thoughts\r\r"},
      {"win", "ALICE", {{1, games::NearlyWon("ALICE", "BOB")}}, {Entry("ALICE", "BOB", "PL1", " 13")},
       "M\r1\r6e\r\r\r"},
      // Declined once, then given up.
      {"give_up", "ALICE", {{1, games::Joined("ALICE", "BOB")}}, {joined}, "M\r1\rG\rn\rG\r\r"},
      // The players' list, a game in play, a finished game, a number out of
      // range.
      {"view", "CAROL", {{1, games::Joined("ALICE", "BOB")}, {2, Finished()}},
       {joined, Entry("ALICE", "BOB", "W-1", " 14")}, "V\rL\r1\r2\r9\r\r"},
      {"list", "ALICE", {},
       {joined, Entry("CAROL", "**", "---", "0"), Entry("BOB", "ALICE", "W-2", " 31"),
        Entry("DAVE", "ALICE", "DEL", " 4"), Entry("ALICE", "EVE", "PL2", " 9")},
       "L\r\r"},
      {"status", "ALICE", {},
       {joined, Entry("CAROL", "**", "---", "0"), Entry("ALICE", "EVE", "PL2", " 9"),
        Entry("DAVE", "ALICE", "PL2", " 6"), Entry("FRED", "**", "---", "0")},
       "Y\r\r"},
      // Expert mode there and back, colour off and on, a word that is no
      // command, the instructions missing.
      {"menu", "ALICE", {}, {}, "X\rC\rC\rX\rHELP\rH\r\r"},
  };
}

std::string GoldenPath(const std::string& name) {
  return std::string(SALVO_SOURCE_DIR) + "/tests/golden/" + name + ".ansi";
}

// The first place two transcripts differ, with some text around it.
std::string FirstDifference(const std::string& got, const std::string& want) {
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  size_t from = at > 80 ? at - 80 : 0;
  return "first difference at byte " + std::to_string(at) + "\n got: " + got.substr(from, 160) +
         "\nwant: " + want.substr(from, 160);
}

class Transcript : public testing::TestWithParam<Visit> {};

TEST_P(Transcript, IsByteForByteTheGoldenOne) {
  const Visit& v = GetParam();
  th::TempDir dir;
  th::Config config;
  config.charset = "CP437";
  th::WriteConfig(dir.path(), config);
  th::WriteDoor32(dir / "DOOR32.SYS", v.caller, 60, /*ansi=*/true);
  for (const Stored& s : v.games) th::WriteFile(dir / GameFileName(s.number), games::RecordBytes(s.record));
  std::string index;
  for (const IndexEntry& e : v.index) index += games::EntryBytes(e);
  if (!v.index.empty()) th::WriteFile(dir / kIndexFile, index);

  th::Result r = th::RunDoor(dir.path(), games::kLogOn + v.keys + games::kBye);
  EXPECT_EQ(r.status, 0) << r.err;
  if (std::getenv("SALVO_UPDATE_GOLDEN") != nullptr) th::WriteFile(GoldenPath(v.name), r.out);
  std::string want = th::ReadFile(GoldenPath(v.name));
  ASSERT_FALSE(want.empty()) << "missing " << GoldenPath(v.name);
  EXPECT_TRUE(r.out == want) << FirstDifference(r.out, want);
}

INSTANTIATE_TEST_SUITE_P(WholeVisits, Transcript, testing::ValuesIn(Visits()),
                         [](const testing::TestParamInfo<Visit>& info) { return std::string(info.param.name); });

// Two league games on the board that is their home, from their begin to
// their end, one caller's visit after another in the same data folder, each
// compared with its transcript; then the games' logs (the events the league
// keeps and sends) and the league's results, byte for byte too. A board's
// own game waits beside them, so the lists show both.
TEST(LeagueTranscript, EachVisitOfLeagueGamesIsByteForByteTheGoldenOne) {
  struct LeagueVisit {
    const char* name;
    std::string caller;
    std::string keys;
  };
  const std::string bob_fleet = "9j\ry\r9h\ry\r9f\ry\r9d\ry\r\r";
  std::string win;  // the 13 holes of Bob's fleet left after the first hit, each earning a pause
  for (const char* hole : {"8j", "9h", "8h", "7h", "9f", "8f", "7f", "6f", "9d", "8d", "7d", "6d", "5d"})
    win += std::string(hole) + "\r\r";
  win += "\r";  // the winner's second pause, under both fleets
  const LeagueVisit visits[] = {
      // Begun as a league game.
      {"league_begin", "ALICE", "B\rO\r" + games::kFleetKeys + "\r"},
      // The board's own game declined, the league's joined; a message left,
      // a shot out of turn.
      {"league_join", "BOB", "J\rN\r\r" + bob_fleet + "\rM\r101\rL\rAhoy Alice, mind the reef\r0a\r\r"},
      // The message read and answered, a hit, the extra shot called before,
      // a miss, a shot out of turn, the guesses, then the save.
      {"league_turn", "ALICE", "M\r101\r\rFair winds, Bob\r\r9j\r\r9j\r0a\r1a\rS\r\r"},
      // The answer read and not answered, a miss; then a second league game.
      {"league_reply", "BOB", "M\r101\rn\r0j\r\rB\rO\r" + bob_fleet},
      // The first game won; the second joined.
      {"league_win", "ALICE", "M\r101\r" + win + "J\rN\r\r" + games::kFleetKeys + "\r\r"},
      // Declined once, then given up.
      {"league_give_up", "BOB", "M\r102\rG\rn\rG\r\r"},
      // The list, the players, both finished games, a number out of range.
      {"league_view", "CAROL", "L\r\rV\rL\r101\r102\r103\r\r"},
  };
  th::TempDir dir;
  th::Config config;
  config.charset = "CP437";
  th::WriteConfig(dir.path(), config);
  th::WriteFile(dir / "SALVO.NET",
                "League TESTLG\nAddress 1:100/2\nBoard ANNS\nHub 1:100/1\nOutbound out\nInbound in\n");
  th::WriteFile(dir / GameFileName(1), games::RecordBytes(games::Waiting("CAROL")));
  th::WriteFile(dir / kIndexFile, games::EntryBytes(Entry("CAROL", "**", "---", "0")));
  const bool update = std::getenv("SALVO_UPDATE_GOLDEN") != nullptr;
  for (const LeagueVisit& v : visits) {
    SCOPED_TRACE(v.name);
    th::WriteDoor32(dir / "DOOR32.SYS", v.caller, 60, /*ansi=*/true);
    th::Result r = th::RunDoor(dir.path(), games::kLogOn + v.keys + games::kBye);
    EXPECT_EQ(r.status, 0) << r.err;
    if (update) th::WriteFile(GoldenPath(v.name), r.out);
    std::string want = th::ReadFile(GoldenPath(v.name));
    ASSERT_FALSE(want.empty()) << "missing " << GoldenPath(v.name);
    EXPECT_TRUE(r.out == want) << FirstDifference(r.out, want);
  }
  std::vector<std::string> files;
  for (const auto& f : std::filesystem::directory_iterator(dir / "LEAGUE"))
    if (f.path().extension() == ".LOG") files.push_back(f.path().filename().string());
  std::sort(files.begin(), files.end());
  files.push_back("RESULTS");
  ASSERT_EQ(files.size(), 3u);
  std::string league;
  for (const std::string& f : files) league += "-- " + f + "\n" + th::ReadFile(dir / ("LEAGUE/" + f));
  const std::string golden = std::string(SALVO_SOURCE_DIR) + "/tests/golden/league_games.log";
  if (update) th::WriteFile(golden, league);
  EXPECT_EQ(league, th::ReadFile(golden));
}

}  // namespace
