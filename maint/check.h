// salvomnt --check [config]: a health report on the door's files that
// changes nothing. It reads the configuration, every game file, the index,
// the score file, the bulletins' places and, on a board in a league, the
// league's logs and records, and prints one line per thing it finds wrong,
// naming the file, then a summary line. It writes nothing at all: no log,
// no lock file, no temporary file; locks are shared and held only for the
// moment of a read (the index for the scan of the game files, so that no
// new game is numbered meanwhile), so doors play on while it runs.
//
// Exit status (maint.h has those of a maintenance run):
//   0  everything is sound
//   1  it found something (the lines before the summary), as grep and diff
//      say "found" to a script
//   7  a run-time error stopped the check (one line names the file); not 1,
//      which a script reads as findings
//   2  the configuration file could not be found or read
//   3  a file was held by another program longer than a check waits (the
//      index by a maintenance run, the league's files by salvonet): run it
//      again later; findings, when there are any, still give 1
#pragma once

#include <string>
#include <vector>

#include "platform/rterror.h"
#include "store/game.h"

constexpr int kExitFindings = 1;
constexpr int kExitCheckStopped = 7;

// What the check found, in the order found; and what it looked at, for the
// summary.
struct CheckState {
  std::vector<std::string> Findings;
  int Games = 0;         // game files read whole
  int HeldGames = 0;     // of them, held by a door for a turn or a join
  int Entries = 0;       // whole index entries
  int Results = 0;       // result lines in the score file
  int Bulletins = 0;     // bulletins found in their places
  bool InUse = false;    // a game file, the index or the score file is there
  bool LeagueChecked = false;
  int LeagueGames = 0;
  // What another program held too long to be read, one line each: shown
  // with the findings, but not counted as one.
  std::vector<std::string> Held;
};
extern CheckState Health;

// The whole check; returns the exit status.
int RunCheck();
// The check's error handler: a missing or locked file is an answer for the
// code that opened it; any other error ends the check with one line.
ErrAction CheckErrorHandler(int err, int line);

// One line of the report.
void Finding(const std::string& line);
// A text from a file as a finding quotes it: without terminal codes, cut
// to `max` characters, in double quotes.
std::string Quote(const std::string& text, size_t max = 40);

// The rules every game record keeps, `file` naming it in the findings:
// fields in range, the players, each placed fleet four straight ships of
// 2, 3, 4 and 5 holes, the holes left, the shots on both boards against
// the fleets they hit, the shot count and the date of the last shot.
void CheckRecordRules(const GameRecord& g, const std::string& file);

// The league's part (maint/league/): when this board is in a league, its
// league file, each game's log replayed and compared with the record
// stored for it, and the packets the board refused. A build without the
// league room only notes that a league file is there.
void CheckLeague();
// What keeps salvonet, or the door's league games too, from working with
// the league file, one line each, as salvonet says it and what follows;
// none for a board without one. Says "cannot be read" for a file that
// cannot: the error handler hears of that first.
std::vector<std::string> LeagueFileTrouble();
