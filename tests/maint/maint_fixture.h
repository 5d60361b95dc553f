// Fixture folders for runs of the real salvomnt: game files written with the
// store's own encoder, dates counted back from the fixed test clock.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "store/game.h"
#include "tests/support/harness.h"

namespace maint_fixture {

// th::kTestNow is 2026-03-07: the date the runs see.
constexpr const char* kToday = "03-07-2026";

// `days` before the test clock's date, as LastPlayed holds it
// ("mm-dd-yy hh:mm"), counted with 28-day Februaries like the utility.
inline std::string DaysAgo(int days) {
  static const int len[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int y = 2026, m = 3, d = 7;
  for (int i = 0; i < days; ++i) {
    if (--d == 0) {
      if (--m == 0) {
        m = 12;
        --y;
      }
      d = len[m];
    }
  }
  char buf[32];
  snprintf(buf, sizeof buf, "%02d-%02d-%02d 09:30", m, d, y % 100);
  return buf;
}

inline GameRecord MakeGame(const std::string& p1, const std::string& p2, int16_t status,
                           int16_t guesses, const std::string& last_played,
                           const std::string& flag = "N") {
  GameRecord g;
  g.Player1Name = p1;
  g.Player2Name = p2;
  g.GameFlag = flag;
  g.GameStatus = status;
  g.GameOver = status == 4 ? 1 : 0;
  g.GuessCount = guesses;
  g.LastPlayed = last_played;
  g.Fleet1[1][1] = 2;
  g.Shots2[3][8] = 6;
  return g;
}

// A game in play, player one to move, last shot yesterday.
inline GameRecord InPlay(const std::string& p1, const std::string& p2, int16_t guesses = 12) {
  return MakeGame(p1, p2, 1, guesses, DaysAgo(1));
}

inline std::string RecordBytes(const GameRecord& g) {
  unsigned char buf[kRecordLength];
  EncodeRecord(g, buf);
  return std::string(reinterpret_cast<char*>(buf), kRecordLength);
}

// Writes game file n; returns its bytes.
inline std::string PutGame(const th::TempDir& dir, int n, const GameRecord& g) {
  std::string bytes = RecordBytes(g);
  th::WriteFile(dir / GameFileName(n), bytes);
  return bytes;
}

inline th::Config Cfg(const std::string& max_games, const std::string& ascii = "NULL",
                      const std::string& ansi = "NULL") {
  th::Config c;
  c.max_games = max_games;
  c.ascii_bulletin = ascii;
  c.ansi_bulletin = ansi;
  return c;
}

inline th::Result RunMaint(const th::TempDir& dir, const std::vector<std::string>& args = {}) {
  std::vector<std::string> argv{th::SalvomntBin()};
  argv.insert(argv.end(), args.begin(), args.end());
  return th::Run(argv, dir.path(), "", {{"SALVO_TEST_NOW", th::kTestNow}});
}

inline std::string Pad(const std::string& s, size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// One index record: the four texts, then Tag little-endian.
inline std::string IndexRecord(const std::string& p1, const std::string& p2, const std::string& next,
                               const std::string& guesses, int tag) {
  return Pad(p1, 25) + Pad(p2, 25) + Pad(next, 3) + Pad(guesses, 4) +
         std::string(1, static_cast<char>(tag & 0xFF)) + std::string(1, static_cast<char>(tag >> 8));
}

// A game line of the ASCII bulletin.
inline std::string BulletinRow(int n, const std::string& p1, const std::string& p2,
                               const std::string& next, int guesses) {
  auto right = [](const std::string& s, size_t w) { return std::string(w - s.size(), ' ') + s; };
  std::string second = p2 == "**" ? "Play me - I dare you!" : p2;
  return right(std::to_string(n), 3) + " " + p1 + std::string(29 - p1.size(), ' ') + second +
         std::string(29 - second.size(), ' ') + next + "    " + right(std::to_string(guesses), 4);
}

// The game lines of an ASCII bulletin: between the second single rule and
// the double rule.
inline std::vector<std::string> BulletinRows(const std::string& bulletin) {
  std::vector<std::string> rows;
  int rules = 0;
  for (const std::string& line : th::Lines(bulletin)) {
    if (line == std::string(78, '\xCD')) break;
    if (rules == 2) rows.push_back(line);
    if (line == std::string(78, '\xC4')) ++rules;
  }
  return rows;
}

// Console text from "Searching the Database  " to the end.
inline std::string FromSearch(const std::string& out) {
  size_t at = out.find("Searching the Database  ");
  return at == std::string::npos ? "<no search line>\n" + out : out.substr(at);
}

#ifndef _WIN32
// `argv` as a user whom file modes keep out: root writes anywhere, so as
// root it runs as nobody (setpriv, util-linux); "" when that cannot be.
constexpr uid_t kNobody = 65534;
inline std::vector<std::string> AsNobody(std::vector<std::string> argv) {
  if (geteuid() != 0) return argv;
  for (const char* setpriv : {"/usr/bin/setpriv", "/bin/setpriv"}) {
    if (access(setpriv, X_OK) != 0) continue;
    argv.insert(argv.begin(), {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
    return argv;
  }
  return {};
}
#endif

inline std::string LogOf(const th::TempDir& dir) { return th::ReadFile(dir / "SALVOMNT.LOG"); }

inline std::string LogText(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

const std::string kInvoked = "--------SALVOMNT invoked [03-07-2026] to kick some butt!-------------";
const std::string kCompleted = "- Broadside Daily Maintenance completed - \x01";

}  // namespace maint_fixture
