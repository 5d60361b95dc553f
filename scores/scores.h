// The score file, the hall of fame and the two status bulletins. One
// bulletin writer serves the door's quit command and every maintenance run.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/env.h"

constexpr const char* kScoreFile = "SALVO.SCR";
// The line after every result line of the score file.
constexpr const char* kScoreSeparator = "-----";
// A board in a league (its league file beside the configuration) shows the
// league's hall of fame after its own; the exchange program keeps it, in
// the score file's two-line form, under the league's name as first line.
constexpr const char* kLeagueFile = "SALVO.NET";
constexpr const char* kLeagueHallFile = "SALVONET.HOF";
constexpr const char* kProgTitle = "Broadside Ver 3.4";
// The credit text after the BBS name on the menu and in the bulletins: 21
// characters, so that it ends in column 79.
constexpr const char* kCreditText = "Multinode BBS Edition";

// What the bulletins are written from, set by the program that writes them.
struct BulletinSettings {
  std::string BBSName;
  std::string AsciiBulletin;  // path, or "NULL"
  std::string AnsiBulletin;   // path, or "NULL"
  std::string WebPage;        // path of the web page (scores/webpage.h); "" or "NULL": none
};
extern BulletinSettings Bulletins;

// One game as the bulletins show it (index texts without trailing blanks).
struct GameRow {
  std::string Player1, Player2, Next, Guesses;
};

// File errors of these operations go to the program's error handler
// (Checked, platform/rterror.h), which may end the program without
// returning; a missing score file is no error (the hall of fame is left out).

// Appends `result_line` and "-----" to the score file whole: under an
// exclusive lock on the file, at its end as found under the lock, synced,
// and cut back to that end when the write fails; a torn line that a writer
// killed mid-write left at the end is mended first (scorefile.cc says how).
// 0 when the file holds the result. A lock held too long by another
// process is kErrLocked, returned without a report: the result stays owed.
int AppendScore(const std::string& result_line);
// The same for a result that a game's record still owes (store/game.h): its
// writer may have died after the append, before it could clear the mark.
// It is not written again when a line from `owed_from` on (the file's end
// when the result was marked, ScoreFileEnd) holds it with its "-----":
// lines before that are other games' results, however alike. `owed_from`
// below 0 (a mark that keeps no place): the last lines of the file.
int AppendOwedScore(const std::string& result_line, int64_t owed_from);
// Where the next result will start at the earliest, for the mark of a
// result about to be owed: after the score file's last line end, as an
// append will find it (a torn line at its end is cut off by the next
// append); 0 without a score file. Errors go to the handler.
int ScoreFileEnd(int64_t* end);

// True when `line` (without its line end) is a result line of the score
// file: "... sank all of ...'s Broadsides on mm-dd-yyyy" or "... won the
// game Vs. ... by default on mm-dd-yyyy".
bool IsResultLine(const std::string& line);

// Why a bulletin path (configuration line `line`: 7 or 8, or 9 for the web
// page of scores/webpage.h) must not be written: "" when it may be. A path
// that is, or through links or another name reaches, the configuration
// `config_name` (or SALVO.CFG), the index, the score file, the maintenance
// log, the instructions or a game file is refused, in one line that names
// both. "NULL" is always fine. Both
// programs ask at start-up, before they touch any file. Each name is looked
// at once (on a file server, each look is a round trip): the path's own,
// through its links; its folder's, unless it has none; and, only when a
// file is there, the data files' (none when that file has one name, in the
// data folder: it is a data file only by that name; the game files' only
// when it has more names than one, as a file with one name is no other
// name's). The
// data files' looks, kept in `looks`, serve every path a start-up checks.
struct PathLooks {
  std::map<std::string, env::FileLook> looks;
};
std::string BulletinPathRefusal(const std::string& path, int line, const std::string& config_name,
                                PathLooks* looks = nullptr);

// Writes the ASCII bulletin, then the ANSI one, each unless its path is
// "NULL"; `mark` is called once for each game row written to a bulletin.
void WriteBulletins(const std::vector<GameRow>& rows, void (*mark)());

